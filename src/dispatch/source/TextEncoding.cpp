#include "dispatch/TextEncoding.h"

#include <algorithm>

#include "common/CodePage.h"

namespace dispatch {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool hasHighByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
}

std::string_view withoutByteOrderMark(std::string_view text, batch::LineNumber number) {
    if (number == batch::kLayoutLine && text.starts_with(kUtf8ByteOrderMark))
        text.remove_prefix(kUtf8ByteOrderMark.size());
    return text;
}

}  // namespace

void EncodingClassifier::add(const batch::NonBlankLine& line) {
    if (!hasHighByte(line.text)) return;
    nonAscii_ = true;
    if (!validUtf8_) return;
    if (!codepage::isValidUtf8(line.text)) {
        validUtf8_ = false;
        return;
    }
    if (line.number == batch::kLayoutLine && line.text.starts_with(kUtf8ByteOrderMark)) byteOrderMark_ = true;
    if (firstUnconvertible_ == batch::LineNumber() &&
        !convertLine(line.text, line.number, TextConversion::Utf8ToWindows1252))
        firstUnconvertible_ = line.number;
}

EncodingScan EncodingClassifier::result() const {
    if (!nonAscii_) return {};
    if (!validUtf8_) return {TextEncoding::Windows1252, false, {}};
    return {TextEncoding::Utf8, byteOrderMark_, firstUnconvertible_};
}

EncodingScan scanEncoding(const std::filesystem::path& path) {
    batch::BatchFileReader reader(path);
    EncodingClassifier classifier;
    while (auto line = reader.next()) classifier.add(*line);
    return classifier.result();
}

std::optional<std::string> convertLine(std::string_view text, batch::LineNumber number, TextConversion conversion) {
    if (conversion == TextConversion::None) return std::string(text);
    auto converted = codepage::utf8ToCp1252Exact(common::Utf8View(withoutByteOrderMark(text, number)));
    if (!converted) return std::nullopt;
    return std::move(*converted).bytes();
}

}  // namespace dispatch
