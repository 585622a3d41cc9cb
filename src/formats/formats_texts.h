#pragma once
// The words of the file formats, each in one place: of a failed export, which
// the window shows in a box and morvika-cli on standard error, and of
// importing, which the window shows in its summary and morvika-cli on its
// lines. The tests compare them letter for letter.
#include "base/base_texts.h"

namespace formatstext
{

// An export fails to write in the words of any output file.
using basetext::kWriteFailed;

// ---- Import ----

// The file dialog's filters for importing.
inline constexpr char kImportFilter[] = "Záznamy běhů (*.gpx *.tcx *.fit)";
inline constexpr char kAllFilesFilter[] = "Všechny soubory (*)";

// Reasons a file is refused; the caller names the file.
inline constexpr char kMissing[] = "soubor neexistuje";
inline constexpr char kUnreadable[] = "soubor nelze otevřít pro čtení (%1)";
inline constexpr char kReadFailed[] = "chyba při čtení (%1)";
inline constexpr char kDirectory[] = "je to složka, ne soubor";
inline constexpr char kEmpty[] = "soubor je prázdný";
inline constexpr char kUnknown[] = "neznámý formát souboru (čtou se soubory GPX, TCX a FIT)";
// %1 the root element's name.
inline constexpr char kUnknownXml[] =
    "neznámý formát souboru: XML s kořenovým prvkem %1 (čtou se soubory GPX, TCX a FIT)";
// %1 line, %2 column, %3 one of the reasons below.
inline constexpr char kXmlError[] = "chybné XML na řádku %1, ve sloupci %2: %3";
// %1 the encoding's name.
inline constexpr char kXmlEncoding[] = "nepodporované kódování %1 (čte se UTF-8, UTF-16 a ISO-8859-1)";
inline constexpr char kXmlBadBytes[] = "neplatně kódovaný znak";
// %1 the character's code, hexadecimal.
inline constexpr char kXmlForbiddenChar[] = "nepovolený řídicí znak 0x%1";
// %1 megabytes.
inline constexpr char kXmlTooLong[] = "značka nebo text delší než %1 MB";
inline constexpr char kXmlUnexpectedEnd[] = "soubor končí uprostřed dokumentu";
inline constexpr char kXmlNoRoot[] = "dokument nemá kořenový prvek";
inline constexpr char kXmlTextOutsideRoot[] = "obsah mimo kořenový prvek";
// %1 the element's name.
inline constexpr char kXmlElementInValue[] = "prvek %1 uvnitř hodnoty";
inline constexpr char kXmlBadName[] = "neplatný název";
inline constexpr char kXmlBadMarkup[] = "neplatná značka";
inline constexpr char kXmlBadAttribute[] = "neplatný zápis atributu";
inline constexpr char kXmlBadEntity[] = "neplatný nebo neznámý odkaz na entitu";
inline constexpr char kXmlLateDeclaration[] = "deklarace XML smí stát jen na začátku souboru";
inline constexpr char kXmlMisplacedDoctype[] = "definice typu dokumentu na nesprávném místě";
inline constexpr char kXmlTooMany[] = "příliš mnoho atributů jednoho prvku";
// %1 the attribute's name.
inline constexpr char kXmlRepeatedAttribute[] = "atribut %1 je uveden dvakrát";
// %1 levels.
inline constexpr char kXmlTooDeep[] = "prvky jsou vnořeny hlouběji než do %1 úrovní";
// %1 the end tag's name, %2 the open element's.
inline constexpr char kXmlUnopenedEnd[] = "koncová značka </%1> bez počáteční";
inline constexpr char kXmlMismatchedEnd[] = "koncová značka </%1> neodpovídá počáteční <%2>";
// %1 the text, %2 the element, %3 line.
inline constexpr char kBadNumber[] = "neplatné číslo „%1“ v prvku %2 na řádku %3";
// %1 the text, %2 line.
inline constexpr char kBadTime[] = "neplatný čas „%1“ na řádku %2";
inline constexpr char kFitHeader[] = "neplatná hlavička souboru FIT";
// %1 bytes the header announces, %2 bytes the file has.
inline constexpr char kFitTruncated[] =
    "soubor FIT je zkrácený (hlavička ohlašuje %1 B dat, soubor jich má %2)";
inline constexpr char kFitHeaderCrc[] = "hlavička souboru FIT má chybný kontrolní součet";
inline constexpr char kFitCrc[] = "soubor FIT je poškozený (nesouhlasí kontrolní součet)";
// %1 byte offset.
inline constexpr char kFitNoDefinition[] = "soubor FIT je poškozený (zpráva na pozici %1 nemá definici)";
// %1 byte offset.
inline constexpr char kFitCutMessage[] = "soubor FIT je poškozený (zpráva na pozici %1 přesahuje data)";
// %1 the file type number.
inline constexpr char kFitNotActivity[] = "soubor FIT neobsahuje aktivitu (typ souboru %1)";
// %1 megabytes.
inline constexpr char kTooLarge[] = "soubor je větší než %1 MB";
// %1 the largest block in bytes.
inline constexpr char kBlockTooLarge[] =
    "soubor je větší než největší blok, jaký zařízení může poslat (%1 bajtů)";
// %1 the file's size, %2 the size of a record.
inline constexpr char kBlockNoRecord[] =
    "neobsahuje žádný celý záznam ze zařízení (má %1 B; blok je úvodní bajt a za ním záznamy po %2 B)";
// A file taken for a device block whose records are mostly impossible: %1
// kUnknown, %2 how many records are impossible, %3 of how many.
inline constexpr char kNotDeviceBlock[] =
    "%1; ani jako blok dat ze zařízení ho číst nelze: %2 z %3 záznamů má neplatné datum, čas nebo polohu";
inline constexpr char kCancelled[] = "Import byl zrušen.";

// What became of one activity of a file. %1 the run number.
inline constexpr char kAlreadyStored[] = "už je uložen jako běh %1";
inline constexpr char kNoPosition[] = "bez polohy";
inline constexpr char kNoTime[] = "bez času";
// A file whose content was imported before (under any name).
inline constexpr char kImportedBefore[] = "už byl dříve importován";
// Before the note of one activity of several: %1 its place in the file.
inline constexpr char kActivityOf[] = "běh %1 v souboru: ";

// How many points a file gave, and into which runs. %1 a number, %2 a list.
inline constexpr char kStoredOnePoint[] = "uložen 1 bod";
inline constexpr char kStoredFewPoints[] = "uloženy %1 body";
inline constexpr char kStoredManyPoints[] = "uloženo %1 bodů";
inline constexpr char kIntoRun[] = "do běhu %1";
inline constexpr char kIntoRuns[] = "do běhů %1";

// One line per file. %1 the file.
inline constexpr char kFileLine[] = "%1: %2";
inline constexpr char kFileFailed[] = "%1: nelze importovat, %2. Nic z něj nebylo uloženo.";
inline constexpr char kNothingInFile[] = "neobsahuje žádný běh";

// The window's summary. %1 runs, %2 points (already in words).
inline constexpr char kSummaryStored[] = "Uloženo: %1, %2.";
inline constexpr char kOneRun[] = "1 běh";
inline constexpr char kFewRuns[] = "%1 běhy";
inline constexpr char kManyRuns[] = "%1 běhů";
inline constexpr char kOnePoint[] = "1 bod";
inline constexpr char kFewPoints[] = "%1 body";
inline constexpr char kManyPoints[] = "%1 bodů";
inline constexpr char kSummaryNothing[] = "Nebyl uložen žádný nový běh.";
inline constexpr char kSummarySkipped[] = "Přeskočeno jako již uložené:";
inline constexpr char kSummaryFailed[] = "Nepodařilo se importovat:";
inline constexpr char kSummaryCancelled[] = "Import byl zrušen; soubor %1 a soubory po něm nebyly uloženy.";

// ---- New files (from the watch, a folder) ----

// How many files were left alone as imported before. %1 a number.
inline constexpr char kKnownOne[] = "Již dříve importováno: 1 soubor";
inline constexpr char kKnownFew[] = "Již dříve importováno: %1 soubory";
inline constexpr char kKnownMany[] = "Již dříve importováno: %1 souborů";
// %1 the file.
inline constexpr char kStillGrowing[] = "%1: soubor se ještě zapisuje, bude importován příště.";
// %1 the folder, %2 the reason.
inline constexpr char kFolderWithReason[] = "%1 (%2)";
// %1 the folder with the reason.
inline constexpr char kFolderSkipped[] = "Složku %1 nelze číst, byla přeskočena.";

} // namespace formatstext
