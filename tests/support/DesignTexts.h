#pragma once
// The log lines and box texts the design fixes, word for word (typos included), so that a
// test names what it expects and a changed text is changed in one place. UTF-8, as the
// window and the terminal show them.
#include <string>

namespace design_texts {

// Connecting and the API-user check.
inline constexpr char kConnected[] = "banco conectado com sucesso em 127.0.0.1";  // the simulator's host
inline constexpr char kIdentified[] = "Usuario identificado : ";                  // then the user's name
inline constexpr char kUserNotFound[] = "Usuario API nao encontrado !";

// Reading the batch file.
inline constexpr char kOpening[] = "Abrindo arquivo : ";     // then the path
inline constexpr char kAnalysing[] = "Analisando linha : ";  // then "(n) " and the line

// Submissions: "em " with the line count, or "final "; the scheduled send adds "as " and the row's time.
inline constexpr char kWritingAt[] = "Gravando em ";
inline constexpr char kWritingFinal[] = "Gravando final ";
inline constexpr char kWriteFailed[] = "Erro na gravacao do registro";

// The boxes at a send's end: the instant one puts the count and " registros" after the first.
inline constexpr char kInstantDone[] = "Foram gravados ";
inline constexpr char kScheduledDone[] = "Registros gravados com sucesso !";

// The scheduled send's checks and its question.
inline constexpr char kUnreadableDates[] = "Existem(m) campo(s) em formato de data invalido, confira !";
inline constexpr char kTotalDiffers[] = "Total de registros do arquivo é DIFERENTE da programação de envio, confira !";
inline constexpr char kConfirmation[] = "Deseja realmente enviar a vuvaz ev OZE ?";
// The chosen file is not the one the send reads: the box, and the log line before it (then the counts).
inline constexpr char kFileChanged[] = "O arquivo foi alterado depois de selecionado, selecione-o novamente !";
inline constexpr char kFileChangedLine[] = "Arquivo alterado depois de selecionado : ";

// A send's end: the report's lines, the box that counts what was not stored, and its advice.
inline constexpr char kDeliveryCounts[] = "Entrega : ";         // then the counts, as deliveryCounts() gives them
inline constexpr char kReportAt[] = "Relatorio de entrega : ";  // then the path
inline constexpr char kReportNotWritten[] = "Relatorio de entrega nao gravado : ";  // then the reason
inline constexpr char kPendentesAt[] = "Pendentes : ";                              // then the path
inline constexpr char kCheckTheReport[] = "confira o relatorio de entrega";
inline constexpr char kIncertoAdvice[] = "confira no banco os registros incertos antes de reenviar";
inline constexpr char kNoReportPlace[] = "Nada foi enviado: o relatorio de entrega nao pode ser gravado, confira !";

// "N gravado(s), M nao gravado(s), K incerto(s)", as the log's "Entrega : " line and the notice count them.
inline std::string countsText(int gravado, int naoGravado, int incerto) {
    return std::to_string(gravado) + " gravado(s), " + std::to_string(naoGravado) + " nao gravado(s), " +
           std::to_string(incerto) + " incerto(s)";
}
inline std::string deliveryCounts(int gravado, int naoGravado, int incerto) {
    return kDeliveryCounts + countsText(gravado, naoGravado, incerto);
}
// The error box's count of recipients not stored.
inline std::string notStoredCount(int naoGravado, int incerto) {
    return std::to_string(naoGravado) + " registro(s) nao gravado(s) e " + std::to_string(incerto) +
           " incerto(s): " + kCheckTheReport;
}

// The report's detalhe of a recipient that did not go out.
inline constexpr char kNotSent[] = "nao enviado";
inline constexpr char kNotSentInterrupted[] = "nao enviado (interrompido)";
inline constexpr char kListed[] = "lista de bloqueio";
inline constexpr char kNoAnswer[] = "remessa interrompida antes da resposta do servidor";  // found so at the next start
inline constexpr char kLinkLost[] = "A conexao com o banco caiu (";                        // then the driver's words
inline constexpr char kNotRead[] = "nao lido: ";                                           // then the reason
inline constexpr char kUnconvertible[] = "nao pode ser convertida para Windows-1252";

// The next start, when a send did not reach its end.
inline constexpr char kInterruptedAt[] = "Remessa interrompida : ";  // the log line, then the batch file
inline constexpr char kWasInterrupted[] = "foi interrompida";        // "A remessa <name> foi interrompida; ..."
// "A remessa <name>" and this, then the report's path.
inline constexpr char kWasInterruptedSeeReport[] = " foi interrompida; confira o relatorio de entrega : ";
inline constexpr char kDamaged[] = "danificado";
inline constexpr char kDamagedJournalAt[] = "Diario de remessa danificado : ";  // then the kept journal
// "O diario de remessa <name>" and this, the kept journal's path, then the advice.
inline constexpr char kDamagedJournalKept[] = " esta danificado e foi guardado em ";
inline constexpr char kDamagedAdvice[] = "; confira no banco o que foi gravado antes de reenviar";

// The same content again: "O arquivo <name>" and this, then when and how it went.
inline constexpr char kSentBefore[] = " ja foi enviado em ";
inline constexpr char kSendAgain[] = "Enviar de novo ?";
// The same content still being sent: "A remessa <name>" and this, then since when.
inline constexpr char kBeingSent[] = " ja esta sendo enviada desde ";
inline constexpr char kNothingWasSent[] = "; nada foi enviado";

}  // namespace design_texts
