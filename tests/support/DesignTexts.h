#pragma once
// The log lines and box texts the design fixes, word for word (typos included), so that a
// test names what it expects and a changed text is changed in one place. UTF-8, as the
// window and the terminal show them.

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

}  // namespace design_texts
