#pragma once
// The words of morvika-cli, each in one place; its usage is in
// cli_usage_texts.h.
namespace clitext
{

// %1 the argument as given.
inline constexpr char kUnknownArgument[] = "neznámý argument %1";
// %1 the option as given.
inline constexpr char kNeedsValue[] = "%1 potřebuje hodnotu";
// %1 the option.
inline constexpr char kGivenTwice[] = "přepínač %1 je zadán dvakrát";
// %1 the option, %2 what was given.
inline constexpr char kBadDate[] = "%1: „%2“ není platné datum ve tvaru RRRR-MM-DD";
// %1 the first day, %2 the last.
inline constexpr char kFromAfterTo[] = "--from %1 je až po --to %2";
inline constexpr char kOneRunNumber[] = "zadejte jedno číslo běhu";
// The edits and their history.
inline constexpr char kSportArguments[] = "zadejte čísla běhů a sport";
// %1 what was given.
inline constexpr char kSportChoice[] =
    "--sport %1: zadejte running, cycling, walking, hiking, other nebo all";
// %1 what was given.
inline constexpr char kUnknownSport[] =
    "neznámý sport %1: zadejte running, cycling, walking, hiking nebo other";
inline constexpr char kDeleteArguments[] = "zadejte čísla běhů, které se mají smazat";
inline constexpr char kTrimArguments[] = "zadejte číslo běhu a --from H:MM:SS, --to H:MM:SS nebo obojí";
inline constexpr char kSplitArguments[] = "zadejte číslo běhu a --at H:MM:SS";
inline constexpr char kMergeArguments[] = "zadejte aspoň dvě čísla běhů";
inline constexpr char kSpikesArguments[] = "zadejte číslo běhu, případně --remove a --json";
// %1 the option, %2 what was given.
inline constexpr char kBadElapsed[] = "%1 %2: zadejte čas od začátku běhu jako H:MM:SS, M:SS nebo sekundy";
// %1 the run.
inline constexpr char kTrimNothing[] = "Běh %1 zůstává celý: všechny jeho body leží v zadaném úseku.";
inline constexpr char kNoSpikes[] = "Běh %1 nemá žádné chybné body GPS.";
inline constexpr char kSpikesHeader[] = "Bod\tČas od začátku\tRychlost před (m/s)\tRychlost po (m/s)";
inline constexpr char kUndoArguments[] = "zadejte nejvýš jedno číslo úpravy";
inline constexpr char kPurgeArguments[] = "zadejte --older-than DNŮ";
// After the description of an edit just made; %1 its number.
inline constexpr char kEditMade[] = " (úprava č. %1; vrátí ji morvika-cli undo)";
// %1 the edit's number, %2 what it did.
inline constexpr char kEditUndone[] = "Vrácena úprava č. %1: %2";
inline constexpr char kEditsHeader[] = "Úprava\tKdy\tCo";
// %1 how many.
inline constexpr char kEditsPurged[] = "Zapomenuto úprav: %1";
inline constexpr char kAtLeastOneRun[] = "zadejte aspoň jedno číslo běhu";
// %1 the run number as given.
inline constexpr char kRunNotWhole[] = "číslo běhu %1 není celé číslo";
// %1 the run number as given, %2 the largest run number.
inline constexpr char kRunOutOfRange[] = "číslo běhu %1 je mimo rozsah (nejvýše %2)";
inline constexpr char kPortNeedsPath[] = "přepínač --port potřebuje cestu k zařízení portu";

// The options before the command; the program's name and ": " go before each.
inline constexpr char kDbNeedsFile[] = "přepínač --db potřebuje název souboru s daty";
// %1 the option or the command as given.
inline constexpr char kUnknownOption[] = "neznámý přepínač %1";
inline constexpr char kUnknownCommand[] = "neznámý příkaz %1";

// The messages on the terminal: the lead of an error and of a warning, what
// follows a question, and what follows one that a switch has answered.
inline constexpr char kErrorLead[] = "Chyba: ";
inline constexpr char kWarningLead[] = "Varování: ";
// Standard output did not take everything a command wrote (a full disk, a
// closed pipe): %1 the system's reason.
inline constexpr char kStdoutFailed[] = "Na standardní výstup se nepodařilo zapsat všechno: %1.";
inline constexpr char kAnswerPrompt[] = " [a = OK / n = Storno]: ";
inline constexpr char kAnsweredOk[] = " [OK]";
inline constexpr char kAnsweredCancel[] = " [Storno]";

// check
inline constexpr char kCheckTakesNothing[] = "příkaz check nemá žádné argumenty";

// chart. %1 the value as given.
inline constexpr char kQuantityChoice[] =
    "--quantity je speed, pace, hr, altitude, cadence nebo power, ne %1";
inline constexpr char kAxisChoice[] = "--x je time nebo distance, ne %1";
// %1 the smallest side, %2 the largest, %3 the value as given.
inline constexpr char kSizeChoice[] = "--size je ŠÍŘKAxVÝŠKA v pixelech, každá od %1 do %2, ne %3";
inline constexpr char kChartNeedsFile[] = "zadejte soubor -o SOUBOR.png, .svg nebo .pdf";
// %1 the file.
inline constexpr char kChartSuffix[] = "soubor %1 nekončí .png, .svg ani .pdf, podle toho se volí formát";
inline constexpr char kChartNotDrawn[] = "Graf se nepodařilo vykreslit do souboru %1.";

// comment
inline constexpr char kCommentArguments[] = "zadejte číslo běhu a případně text komentáře";
inline constexpr char kStdinUnreadable[] = "Standardní vstup nelze číst.";
// %1 the characters a comment keeps.
inline constexpr char kCommentCut[] =
    "Upozornění: text je delší než %1 znaků, komentář nepojme víc; uloženo je jen prvních %1.";

// download
inline constexpr char kMarkReadExclusive[] = "přepínače --mark-read a --no-mark-read se vylučují";
// After the points stored: "Uloženo 25 bodů ze zařízení."
inline constexpr char kFromDevice[] = "ze zařízení";
// The progress bar: %1 the bar, %2 the records received, %3 the records announced.
inline constexpr char kDownloadBar[] = "Stahování: [%1] %2 z %3 záznamů";

// export. %1 the formats joined by kOr: "zadejte --format gpx nebo --format tcx".
inline constexpr char kFormatChoice[] = "zadejte %1";
inline constexpr char kOr[] = " nebo ";
inline constexpr char kRunsOrAll[] = "zadejte čísla běhů, nebo --all";
inline constexpr char kOutputNeedsName[] = "-o potřebuje jméno souboru";

// import
inline constexpr char kImportNeedsFile[] = "příkaz import potřebuje aspoň jeden soubor";
inline constexpr char kImportNewNeedsFolder[] = "import --new potřebuje aspoň jednu složku";
// A lone block of device records that cannot be read: %1 the file, %2 why.
inline constexpr char kBlockUnreadable[] = "Blok dat ze zařízení nelze načíst ze souboru %1: %2.";
// %1 the file, %2 its size, %3 the size of a record.
inline constexpr char kBlockWithoutRecord[] =
    "Soubor %1 neobsahuje žádný celý záznam (má %2 B; blok je úvodní bajt a za ním záznamy po %3 B).";

// map
inline constexpr char kOneOutputFile[] = "za -o patří jeden název souboru";
inline constexpr char kColourChoice[] = "--colour je none, speed nebo hr";

// totals. %1 the value as given.
inline constexpr char kGroupingChoiceNot[] = "--by: zadejte week, month nebo year, ne „%1“";
inline constexpr char kGroupingChoice[] = "--by: zadejte week, month nebo year";

} // namespace clitext
