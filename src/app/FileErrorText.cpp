#include "app/FileErrorText.h"

#include <cerrno>
#include <system_error>

#include <QFile>

namespace app {

namespace {

QString reasonText(int errorNumber)
{
    switch (errorNumber) {
    case 0: return QStringLiteral("O arquivo tem linhas demais");
    case ENOENT: return QStringLiteral("Arquivo ou diretório inexistente");
    case EACCES: return QStringLiteral("Permissão negada");
    case EISDIR: return QStringLiteral("É um diretório");
    case ENOTDIR: return QStringLiteral("Um componente do caminho não é um diretório");
    case EIO: return QStringLiteral("Erro de entrada/saída");
    case ENAMETOOLONG: return QStringLiteral("Nome de arquivo muito longo");
    case ELOOP: return QStringLiteral("Links simbólicos demais no caminho");
    case EMFILE:
    case ENFILE: return QStringLiteral("Arquivos abertos demais");
    default:
        // Rare ones keep the system's own words, with the number to look it up by.
        return QStringLiteral("Erro %1 (%2)")
            .arg(errorNumber)
            .arg(QString::fromStdString(std::generic_category().message(errorNumber)));
    }
}

}  // namespace

QString fileErrorText(const batch::FileError& error)
{
    const QString what = error.step() == batch::FileError::Step::Open ? QStringLiteral("Não foi possível abrir o arquivo")
                                                                      : QStringLiteral("Não foi possível ler o arquivo");
    const QString path = QFile::decodeName(QByteArray::fromStdString(error.path().native()));
    QString text = what + QStringLiteral(" \"") + path + QStringLiteral("\". ") + reasonText(error.errorNumber());
    // The default error box's full-stop rule.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    return text;
}

}  // namespace app
