// A batch file that cannot be opened: the error box says so in Portuguese and shows the
// path as the file system spells it, accents included.
#include <cerrno>

#include <QCheckBox>
#include <QDir>
#include <QtTest>

#include "WindowRun.h"
#include "app/FileErrorText.h"

using app::ScriptedDialogs;

// Checks the error text from two ends. One test drives the window with a path that does not exist
// and reads the box it raises; the other hands batch::FileError values straight to
// app::fileErrorText, with no window. Qt pairs reasons_data with reasons by name and runs reasons
// once per row, so the column names and types must match the QFETCH lines.
class FileErrorBoxTest : public QObject {
    Q_OBJECT

private slots:
    // Chosen with "Arquivo : Selecionar", which reads the file at once.
    void missingFileWithAnAccentedName() {
        window_test::WindowRun w;
        w.open(/*activate=*/false);
        auto* scheduled = w.form->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
        scheduled->setChecked(true);
        const QString path = QDir(w.files.path()).filePath(QStringLiteral("remessa_março.txt"));
        // Queued before the click, because mouseClick runs the button's handler before it returns
        // and the file has to be waiting by then.
        w.dialogs.queueFile(path);
        QTest::mouseClick(w.button("Button2"), Qt::LeftButton);
        const auto errors = w.boxTexts(ScriptedDialogs::Kind::Error);
        // A wrong count ends the test here, so errors[0] is not read from an empty list.
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(
            errors[0],
            QStringLiteral("Não foi possível abrir o arquivo \"%1\". Arquivo ou diretório inexistente.").arg(path));
    }

    // The full-stop rule of the default error box holds: none after ")".
    void reasons_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("errorNumber");
        QTest::addColumn<QString>("text");
        // The steps travel as int to fit the "step" column; reasons() casts them back.
        const int open = int(batch::FileError::Step::Open), read = int(batch::FileError::Step::Read);
        QTest::newRow("missing") << open << ENOENT
                                 << "Não foi possível abrir o arquivo \"/d/á.txt\". Arquivo ou diretório inexistente.";
        QTest::newRow("no permission") << open << EACCES
                                       << "Não foi possível abrir o arquivo \"/d/á.txt\". Permissão negada.";
        QTest::newRow("a folder") << open << EISDIR << "Não foi possível abrir o arquivo \"/d/á.txt\". É um diretório.";
        QTest::newRow("read error") << read << EIO
                                    << "Não foi possível ler o arquivo \"/d/á.txt\". Erro de entrada/saída.";
        QTest::newRow("too many lines") << read << 0
                                        << "Não foi possível ler o arquivo \"/d/á.txt\". O arquivo tem linhas demais.";
        QTest::newRow("a full disk") << read << ENOSPC
                                     << "Não foi possível ler o arquivo \"/d/á.txt\". Não há espaço no dispositivo.";
        // No Portuguese wording is expected for EXDEV, only its number, 18 on Linux, and the
        // system's own message in brackets.
        QTest::newRow("a rare one")
            << read << EXDEV << "Não foi possível ler o arquivo \"/d/á.txt\". Erro 18 (Invalid cross-device link)";
    }

    void reasons() {
        QFETCH(int, step);
        QFETCH(int, errorNumber);
        QFETCH(QString, text);
        // The bytes C3 A1 are "á" in UTF-8, so the path has to be decoded as UTF-8 to match the
        // expected text.
        const batch::FileError error(batch::FileError::Step(step), std::filesystem::path("/d/\xC3\xA1.txt"),
                                     errorNumber);
        QCOMPARE(app::fileErrorText(error), text);
    }
};

QTEST_MAIN(FileErrorBoxTest)
#include "FileErrorBoxTest.moc"
