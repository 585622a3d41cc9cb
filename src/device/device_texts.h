#pragma once
// The words of the device conversation, each in one place: the window shows
// them in boxes, morvika-cli on standard error, and the tests compare them
// letter for letter (their spelling is the program's own and stays as it is).
namespace devicetext
{

inline constexpr char kNoNewData[] = "Zařízení neobsahuje žádná nová data.";
inline constexpr char kAskPrefix[] = "Zařízení osahuje ";
inline constexpr char kAskNewSuffix[] = " nových záznamů. Stáhnout tyto záznamy do počítače?";
inline constexpr char kAskAllSuffix[] = " záznamů. Stáhnout tyto záznamy do počítače?";
inline constexpr char kAskMark[] =
    "Nova data byla ulozena do pocitace. Oznacit tato data v zarizeni jako stara?";
inline constexpr char kStoreFailed[] = "Pri ukladani dat nastala chyba.";
inline constexpr char kEraseWarning[] =
    "Pozor! Veškeré záznamy uložené v zařízení budou smazány. Pokračovat?";
inline constexpr char kEraseFailed[] = "Při mazání dat nastala chyba.";
inline constexpr char kEraseDone[] = "Smazání proběhlo úspěšně.";
inline constexpr char kMarkFailed[] = "Při označení záznamu jako načtená nasatala chyba.";
inline constexpr char kMarkDone[] = "Označení nových záznamu jako načtená proběhlo úspěšně.";
inline constexpr char kStalled[] =
    "Stahování dat bylo přerušeno: zařízení přestalo posílat data. Nic nebylo uloženo.";
inline constexpr char kCancelled[] = "Stahování dat bylo zrušeno. Nic nebylo uloženo.";
inline constexpr char kPairingFailed[] = "Napodařilo se navázat spojeni!";
inline constexpr char kNoAnswer[] = "Zařízení neodpovídá.";

} // namespace devicetext
