#pragma once
// The window's words that more than one of its dialogs or actions uses, each
// in one place (their spelling is the program's own and stays as it is).
namespace apptext
{

inline constexpr char kNoRunChosen[] = "Nabyl zvolen žádný záznam!";
// Any failure that is not one of the program's own: %1 what the library said.
inline constexpr char kUnexpectedFailure[] = "Akce skončila neočekávanou chybou. %1";
inline constexpr char kOutOfMemory[] = "Akce skončila, protože došla paměť.";

// The buttons.
inline constexpr char kOk[] = "OK";
inline constexpr char kCancel[] = "Storno";
inline constexpr char kSave[] = "Uložit";
inline constexpr char kClose[] = "Zavřít";

// The titles of the message boxes, by the kind of message.
inline constexpr char kErrorTitle[] = "Chyba";
inline constexpr char kWarningTitle[] = "Varování";
inline constexpr char kInformationTitle[] = "Informace";
inline constexpr char kConfirmationTitle[] = "Potvrzení";

} // namespace apptext
