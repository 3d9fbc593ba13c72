#pragma once
// A raw-socket TDS client for the server tests. It builds its requests and reads replies
// with its own code, so a wrong constant on the server side shows up as a failed test.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tdstest {

using Bytes = std::vector<std::uint8_t>;

struct Packet {
    std::uint8_t type = 0, status = 0;
    std::uint16_t spid = 0;
    Bytes body;
    std::size_t wireLength = 0;
};

struct Token {
    std::uint8_t type = 0;
    // DONE kinds
    std::uint16_t status = 0, command = 0;
    std::uint64_t rowCount = 0;
    // INFO/ERROR
    std::int32_t number = 0;
    std::uint8_t severity = 0;
    std::string text;  // message text, env change new value, LOGINACK program name
    std::uint8_t envType = 0;
    std::string oldValue;                         // ENVCHANGE old value (bytes for the binary kinds)
    std::uint32_t tdsVersion = 0;                 // LOGINACK
    std::int32_t returnStatus = 0;                // RETURNSTATUS; RETURNVALUE: ordinal in number, name in text
    std::vector<std::optional<std::string>> row;  // ROW values as text
};

struct Reply {
    std::vector<Packet> packets;
    std::vector<Token> tokens;
    std::vector<Token> all(std::uint8_t type) const;
};

struct LoginFields {
    std::string user = "sa";
    std::string password = "Secr3t";
    std::string database;
    std::string app = "tds-test";
    std::string language;  // empty: the login's default
    std::uint32_t tdsVersion = 0x74000004;
    std::uint32_t packetSize = 4096;
};

Bytes utf16(const std::string& ascii);
Bytes login7Payload(const LoginFields& f);
Bytes preLoginPayload(std::uint8_t encryption);
// SQL batch body with the ALL_HEADERS block of 7.2+.
Bytes sqlBatchPayload(const std::string& ascii, bool allHeaders = true);

// RPC request bodies, field by field as MS-TDS lays them out.
class RpcPayload {
public:
    explicit RpcPayload(bool allHeaders = true);
    RpcPayload& procId(std::uint16_t id);
    RpcPayload& procName(const std::string& ascii);
    RpcPayload& intParam(const std::string& name, std::optional<std::int64_t> value, std::uint8_t size = 4,
                         std::uint8_t status = 0);
    // nvarchar(4000), or nvarchar(max) sent in two chunks
    RpcPayload& nvarcharParam(const std::string& name, const std::optional<std::u16string>& value, bool max = false,
                              std::uint8_t status = 0);
    // varchar(8000) of Windows-1252 bytes, or varchar(max)
    RpcPayload& varcharParam(const std::string& name, const std::optional<std::string>& bytes, bool max = false);
    RpcPayload& raw(const Bytes& bytes);
    const Bytes& bytes() const { return b_; }

private:
    void paramHead(const std::string& name, std::uint8_t status);
    Bytes b_;
};

class TdsTestClient {
public:
    explicit TdsTestClient(std::uint16_t port);
    ~TdsTestClient();
    TdsTestClient(const TdsTestClient&) = delete;
    TdsTestClient& operator=(const TdsTestClient&) = delete;

    // Sends payload split into packets of at most packetSize bytes (header included).
    void send(std::uint8_t type, const Bytes& payload, std::size_t packetSize = 4096, std::uint8_t firstStatus = 0);
    void sendRaw(const Bytes& bytes);
    void closeWrite();
    // Reads one whole reply message; nothing when the server closed the connection instead.
    std::optional<Reply> readReply(std::uint32_t tdsVersion = 0x74000004, int timeoutMs = 5000);
    // Exactly n bytes as they come, whatever they are; nothing when the server closed first.
    std::optional<Bytes> readRaw(std::size_t n, int timeoutMs = 5000);
    // True when the server closed the connection (end of stream) within the time.
    bool closedByServer(int timeoutMs = 5000);
    // PRELOGIN and LOGIN7; returns the login reply.
    std::optional<Reply> logIn(const LoginFields& f = {});

private:
    std::optional<Packet> readPacket(int timeoutMs);
    bool readExact(std::uint8_t* out, std::size_t n, int timeoutMs);
    int fd_ = -1;
};

// Parses the tokens of one reply (the few this server writes).
std::vector<Token> parseTokens(const Bytes& stream, std::uint32_t tdsVersion);

}  // namespace tdstest
