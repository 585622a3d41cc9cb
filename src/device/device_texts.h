#pragma once
// Every word of the device layer, each in one place: the window shows them in
// boxes, morvika-cli on standard error, and the tests compare them letter for
// letter (their spelling is the program's own and stays as it is). The
// protocol and the session only report typed events and outcomes; the
// functions at the end give them their words.
#include "base/messenger.h"
#include "device/device_events.h"

#include <QString>
#include <optional>
#include <vector>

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
inline constexpr char kDownloadDeclined[] = "Stahování bylo zrušeno, nic se neuložilo.";
inline constexpr char kEraseDeclined[] = "Mazání bylo zrušeno, v zařízení se nic nezměnilo.";
// %1 the command letter.
inline constexpr char kUnknownResult[] =
    "Zařízení odpovědělo na příkaz „%1“ výsledkem, kterému program nerozumí.";
inline constexpr char kUnexpectedResult[] =
    "Zařízení odpovědělo na příkaz „%1“ něčím jiným, než je odpověď na něj.";

// The import of a block. %1 the largest number the file allows.
inline constexpr char kNumberingOverflow[] =
    "Data ze zařízení nelze uložit: čísla bodů nebo běhů by přesáhla "
    "největší hodnotu, kterou soubor s daty dovoluje (%1). Nic nebylo "
    "uloženo.";
inline constexpr char kSkippedOne[] =
    "Jeden záznam ze zařízení nebyl uložen, protože má neplatné datum, čas nebo polohu.";
inline constexpr char kSkippedSome[] =
    "Některé záznamy ze zařízení nebyly uloženy, protože mají neplatné datum, čas nebo polohu.";
// %1 the lead above, %2 how many, %3 of how many, %4 kRecordOne or kRecordMany, %5 their numbers.
inline constexpr char kSkippedList[] = "%1 Neuloženo: %2 z %3 (%4 č. %5).";
// Most records impossible: nothing of the block is stored. %1 how many,
// %2 of how many, %3 kRecordOne or kRecordMany, %4 their numbers.
inline constexpr char kNotRecords[] =
    "Data nebyla uložena: většina záznamů má neplatné datum, čas nebo polohu, nejde tedy o záznamy "
    "ze zařízení. Neplatné: %1 z %2 (%3 č. %4).";
inline constexpr char kRecordOne[] = "záznam";
inline constexpr char kRecordMany[] = "záznamy";

// The serial port. %1 the port's device name.
inline constexpr char kPortNumberWhileOpen[] = "Číslo portu nelze změnit, dokud je port %1 otevřený.";
inline constexpr char kPortDeviceWhileOpen[] = "Zařízení portu nelze změnit, dokud je port %1 otevřený.";
inline constexpr char kDataBitsUnsupported[] =
    "Port %1 nelze nastavit: %2 datových bitů ovladač nepodporuje.";
inline constexpr char kStopBitsUnsupported[] = "Port %1 nelze nastavit: 1,5 stop-bitu ovladač nepodporuje.";
inline constexpr char kSetupFailed[] = "Port %1 nelze nastavit: %2.";
inline constexpr char kAlreadyOpen[] = "Port %1 je už otevřený.";
inline constexpr char kOpenFailed[] = "Port %1 se nepodařilo otevřít: %2.";
inline constexpr char kSendFailed[] = "Na port %1 se nepodařilo odeslat data: %2.";
inline constexpr char kPortError[] = "Chyba portu %1: %2.";

// The parities of the settings dialog, in its order.
inline constexpr char kParityEven[] = "Sudá";
inline constexpr char kParityOdd[] = "Lichá";
inline constexpr char kParityNone[] = "Žádná";
inline constexpr char kParityMark[] = "Značka";
inline constexpr char kParitySpace[] = "Mezera";

} // namespace devicetext

// A question's text, as a box or a prompt shows it, and its kind.
QString deviceQuestionText(DeviceQuestion question, qint64 records);
MsgKind deviceQuestionKind(DeviceQuestion question);
// Asks the question in its own words through the messenger.
bool askThrough(Messenger &messenger, DeviceQuestion question, qint64 records);

struct DeviceMessage {
    MsgKind kind;
    QString text;
};

// The words of what the device or the user did, for the events that have any.
std::optional<DeviceMessage> deviceEventMessage(DeviceEvent event);

// What the user is told of an outcome, in order: the window shows each as a
// box and morvika-cli writes each on standard error, so both say the same.
// Every failed outcome (outcomeFault) has words but two: the user's own
// "Storno" to a question just asked, which the window does not repeat, and a
// block given up because the port closed, which whoever closed it explains.
std::vector<DeviceMessage> deviceOutcomeMessages(const DeviceOutcome &outcome);

// The warning for records left out of a block of recordCount records;
// skipped holds their numbers, rising. Long lists are cut after 20 numbers.
// When they are most of the block (mostlyImpossible), it says that nothing
// of the block was stored.
QString skippedRecordsWarning(const std::vector<int> &skipped, int recordCount);
