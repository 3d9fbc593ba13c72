#pragma once
// The real window against the simulated message store, with helpers to write
// batch files and read the log.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "DesignTexts.h"
#include "WindowOnSimulator.h"

namespace instant_e2e {

using testing_support::SimulatedStore;

class InstantFixture : public window_test::WindowOnSimulator {
public:
    InstantFixture() : WindowOnSimulator(/*activate=*/false) {}

    void clickSend() { QTest::mouseClick(button("Button1"), Qt::LeftButton); }
};

// A batch file of `nonBlank` non-blank lines (label, template, recipients) with blank
// lines in between, and the recipients' expected phones and messages.
struct GeneratedBatch {
    QByteArray bytes;
    QStringList lines;                                          // the non-blank lines, as the log shows them
    std::vector<std::pair<std::string, std::string>> expected;  // (telefone, mensagem)
};

inline GeneratedBatch generateBatch(int nonBlank) {
    GeneratedBatch batch;
    const QString label = QStringLiteral("  Layout E2E");
    const QString templ = QStringLiteral("Oi $par1$, pedido $par2$");
    batch.bytes = "\r\n" + label.toLatin1() + "\r\n \t\r\n" + templ.toLatin1() + "\r\n";
    batch.lines << label << templ;
    for (int n = 3; n <= nonBlank; ++n) {
        const QString phone = QStringLiteral("55119%1").arg(n, 8, 10, QLatin1Char('0'));
        const QString line = QStringLiteral("%1;Nome %2;P%2").arg(phone).arg(n);
        batch.bytes += line.toLatin1() + (n % 7 == 0 ? "\r\n\r\n   \r\n" : "\r\n");
        batch.lines << line;
        batch.expected.emplace_back(phone.toStdString(), QStringLiteral("Oi Nome %1, pedido P%1").arg(n).toStdString());
    }
    return batch;
}

using window_test::reportLines;

// The log of a complete run over a generated file, every recipient stored.
inline QStringList expectedLog(const QString& path, const GeneratedBatch& batch,
                               const QStringList& afterHundredth = {}) {
    namespace text = design_texts;
    QStringList log{text::kConnected, text::kIdentified + QString::fromLatin1(SimulatedStore::kNome),
                    text::kOpening + path};
    for (int n = 1; n <= batch.lines.size(); ++n) {
        log << text::kAnalysing + QStringLiteral("(%1) %2").arg(n).arg(batch.lines[n - 1]);
        if (n % 100 == 0) {
            log << text::kWritingAt + QString::number(n);
            if (n == 100) log << afterHundredth;
        }
    }
    if (batch.lines.size() > 2 && batch.lines.size() % 100 != 0) log << text::kWritingFinal;
    return log << reportLines(static_cast<qsizetype>(batch.expected.size()));
}

}  // namespace instant_e2e
