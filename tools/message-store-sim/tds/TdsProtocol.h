#pragma once
// Numbers of the TDS 7.x wire protocol, named after the protocol's own terms.
#include <cstddef>
#include <cstdint>

namespace sim::tds {

namespace packet_type {
constexpr std::uint8_t kSqlBatch = 0x01;
constexpr std::uint8_t kRpc = 0x03;
constexpr std::uint8_t kTabularResult = 0x04;
constexpr std::uint8_t kAttention = 0x06;
constexpr std::uint8_t kBulkLoad = 0x07;
constexpr std::uint8_t kTransactionManager = 0x0E;
constexpr std::uint8_t kLogin7 = 0x10;
constexpr std::uint8_t kSspi = 0x11;
constexpr std::uint8_t kPreLogin = 0x12;
}  // namespace packet_type

namespace packet_status {
constexpr std::uint8_t kEndOfMessage = 0x01;
constexpr std::uint8_t kIgnore = 0x02;
constexpr std::uint8_t kResetConnection = 0x08;
constexpr std::uint8_t kResetConnectionSkipTran = 0x10;
}  // namespace packet_status

constexpr std::size_t kPacketHeaderSize = 8;
constexpr std::uint32_t kDefaultPacketSize = 4096;
constexpr std::uint32_t kMinPacketSize = 512;
constexpr std::uint32_t kMaxPacketSize = 32767;

namespace token {
constexpr std::uint8_t kReturnStatus = 0x79;
constexpr std::uint8_t kReturnValue = 0xAC;
constexpr std::uint8_t kColMetadata = 0x81;
constexpr std::uint8_t kError = 0xAA;
constexpr std::uint8_t kInfo = 0xAB;
constexpr std::uint8_t kLoginAck = 0xAD;
constexpr std::uint8_t kRow = 0xD1;
constexpr std::uint8_t kEnvChange = 0xE3;
constexpr std::uint8_t kDone = 0xFD;
constexpr std::uint8_t kDoneProc = 0xFE;
constexpr std::uint8_t kDoneInProc = 0xFF;
}  // namespace token

// TDS data types (MS-TDS 2.2.5.4), for the parameters read and the columns written.
namespace data_type {
constexpr std::uint8_t kNull = 0x1F, kInt1 = 0x30, kBit = 0x32, kInt2 = 0x34, kInt4 = 0x38, kInt8 = 0x7F;
constexpr std::uint8_t kDateTim4 = 0x3A, kFlt4 = 0x3B, kMoney = 0x3C, kDateTime = 0x3D, kFlt8 = 0x3E, kMoney4 = 0x7A;
constexpr std::uint8_t kGuid = 0x24, kIntN = 0x26, kBitN = 0x68, kDecimalN = 0x6A, kNumericN = 0x6C, kFltN = 0x6D,
                       kMoneyN = 0x6E, kDateTimN = 0x6F, kDecimal = 0x37, kNumeric = 0x3F;
constexpr std::uint8_t kDateN = 0x28, kTimeN = 0x29, kDateTime2N = 0x2A, kDateTimeOffsetN = 0x2B;
constexpr std::uint8_t kChar = 0x2F, kVarChar = 0x27, kBinary = 0x2D, kVarBinary = 0x25;
constexpr std::uint8_t kBigVarBinary = 0xA5, kBigVarChar = 0xA7, kBigBinary = 0xAD, kBigChar = 0xAF, kNVarChar = 0xE7,
                       kNChar = 0xEF;
constexpr std::uint8_t kImage = 0x22, kText = 0x23, kNText = 0x63;
}  // namespace data_type

// Lengths that mean something else (MS-TDS 2.2.5.2).
constexpr std::uint16_t kNullUShortLength = 0xFFFF;  // CHARBIN_NULL of a USHORTLEN value
constexpr std::uint16_t kMaxUShortLength = 0xFFFF;   // USHORTMAXLEN: a (max) type, sent as PLP
constexpr std::uint32_t kNullLongLength = 0xFFFFFFFF;
constexpr std::uint64_t kPlpNull = 0xFFFFFFFFFFFFFFFFull;
constexpr std::uint64_t kPlpUnknownLength = 0xFFFFFFFFFFFFFFFEull;

namespace env_type {
constexpr std::uint8_t kDatabase = 0x01;
constexpr std::uint8_t kLanguage = 0x02;
constexpr std::uint8_t kPacketSize = 0x04;
constexpr std::uint8_t kSqlCollation = 0x07;
constexpr std::uint8_t kBeginTransaction = 0x08;
constexpr std::uint8_t kCommitTransaction = 0x09;
constexpr std::uint8_t kRollbackTransaction = 0x0A;
constexpr std::uint8_t kResetConnectionAck = 0x12;
}  // namespace env_type

namespace column_flag {
constexpr std::uint16_t kNullable = 0x0001;
}  // namespace column_flag

namespace return_value_status {
constexpr std::uint8_t kOutputParameter = 0x01;
}  // namespace return_value_status

// DONEPROC of an RPC that more RPCs of the same request follow.
constexpr std::uint16_t kDoneRpcInBatch = 0x0080;

namespace prelogin_option {
constexpr std::uint8_t kVersion = 0x00;
constexpr std::uint8_t kEncryption = 0x01;
constexpr std::uint8_t kInstance = 0x02;
constexpr std::uint8_t kThreadId = 0x03;
constexpr std::uint8_t kMars = 0x04;
constexpr std::uint8_t kTerminator = 0xFF;
}  // namespace prelogin_option

namespace encryption {
constexpr std::uint8_t kOff = 0x00;
constexpr std::uint8_t kOn = 0x01;
constexpr std::uint8_t kNotSupported = 0x02;
constexpr std::uint8_t kRequired = 0x03;
}  // namespace encryption

// TDS versions as LOGIN7 carries them (little-endian) and LOGINACK returns them (big-endian).
namespace tds_version {
constexpr std::uint32_t k70 = 0x70000000;
constexpr std::uint32_t k71 = 0x71000001;
constexpr std::uint32_t k72 = 0x72090002;
constexpr std::uint32_t k73A = 0x730A0003;
constexpr std::uint32_t k73B = 0x730B0003;
constexpr std::uint32_t k74 = 0x74000004;
}  // namespace tds_version

constexpr std::uint8_t kLoginAckInterfaceSql = 0x01;

// Latin1_General_CI_AS: LCID 0x0409, case-insensitive, accent-sensitive, kana- and
// width-insensitive, Windows sort (id 0); its code page is Windows-1252.
constexpr std::uint8_t kDefaultCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x00};

}  // namespace sim::tds
