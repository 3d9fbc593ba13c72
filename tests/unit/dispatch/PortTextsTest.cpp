// The port to the window and the log take Windows-1252 texts only: a path, a terminal's
// text or a string of unknown bytes has to be converted or vouched for first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <type_traits>

#include "ScriptedWindow.h"
#include "common/PathText.h"
#include "common/Text.h"
#include "dispatch/SchedulePort.h"
#include "dispatch/SendPort.h"
#include "dispatch/ShownPath.h"
#include "gateway/LogSink.h"

namespace dispatch::test {
namespace {

using common::Cp1252Text;
using common::Cp1252View;
using common::Utf8Text;

template <typename Text>
concept Loggable = requires(gateway::LogSink& log, Text text) {
    log.logLine(text);
};
template <typename Text>
concept Shown = requires(SendPort& port, Text text) {
    port.showMessage(text);
};
template <typename Text>
concept Asked = requires(SendPort& port, Text text) {
    port.askSimNao(text);
};
template <typename Text>
concept Captioned = requires(SchedulePort& port, Text text) {
    port.showChosenFile(text);
};

using PathUtf8 = decltype(common::pathText(std::filesystem::path()));
using PathShown = decltype(pathText(std::filesystem::path()));

static_assert(std::is_same_v<PathShown, Cp1252Text>);
static_assert(Loggable<Cp1252Text> && Loggable<Cp1252View> && Loggable<const char (&)[5]>);
static_assert(Loggable<PathShown>);
static_assert(!Loggable<PathUtf8>);
static_assert(!Loggable<Utf8Text>);
static_assert(!Loggable<std::string>);
static_assert(!Loggable<const char*>);
static_assert(Shown<Cp1252Text> && !Shown<Utf8Text> && !Shown<std::string>);
static_assert(Asked<Cp1252Text> && !Asked<Utf8Text> && !Asked<std::string>);
static_assert(Captioned<Cp1252Text> && !Captioned<PathUtf8> && !Captioned<std::string>);
static_assert(std::is_same_v<decltype(std::declval<SendPort&>().fileShownAs(std::filesystem::path())), Cp1252Text>);

TEST(PortTexts, APathReachesTheLogInWindows1252) {
    // "relatório" on disk (UTF-8 on POSIX): one byte per accented letter in the log.
    const std::filesystem::path path = common::pathFromText(common::Utf8View("/tmp/relat\xC3\xB3rio.csv"));
    ScriptedWindow window;
    window.logLine("Relatorio de entrega : " + pathText(path));
    window.showMessage(window.fileShownAs(path));
    EXPECT_EQ(window.log, std::vector<std::string>{"Relatorio de entrega : /tmp/relat\xF3rio.csv"});
    EXPECT_EQ(window.messages, std::vector<std::string>{"/tmp/relat\xF3rio.csv"});
}

}  // namespace
}  // namespace dispatch::test
