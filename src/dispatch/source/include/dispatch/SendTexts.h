#pragma once
// Texts of the sends that more than one place writes or shows, in Windows-1252.
namespace dispatch {

// Logged for a submission the message store refused.
inline constexpr char kSubmissionFailed[] = "Erro na gravacao do registro";
// Button2's caption while no file is chosen for the scheduled mode.
inline constexpr char kNoFileCaption[] = "Arquivo : Selecionar";

}  // namespace dispatch
