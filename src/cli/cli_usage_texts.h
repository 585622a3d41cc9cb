/*
 * Holds the Czech usage text as UTF-8 character arrays, which the command files turn into QString
 * with fromUtf8 and pass to cli::Register with the command's name and function. The text is only
 * shown: the options are parsed in the command files, so a new or renamed option has to be changed
 * in both places. The layout is made by hand with spaces and line breaks inside the strings. The
 * command entries end without a newline, unlike the program's own lines.
 */
#pragma once
// The usage of morvika-cli: its own lines, then one entry per command, which
// the dispatcher lists after them in the order of the command names.
namespace cliusage
{

// The nine spaces of the second line are as wide as "Použití: ", so both forms of the call start
// in the same column. The place of --db shows that it goes before the command.
inline constexpr char kProgram[] = "Použití: morvika-cli [--db SOUBOR] PŘÍKAZ …\n"
                                   "         morvika-cli --help | --version\n";

// Adjacent literals are joined with nothing between them, so the space before a closing quote is
// needed to keep two words apart.
inline constexpr char kBests[] =
    "bests [--sport SPORT|all] [--json]  osobní rekordy na 1 km, 5 km, 10 km, půlmaratonu "
    "a maratonu";
// The choices for --quantity and --x are also spelled out in clitext::kQuantityChoice and
// kAxisChoice; keep them in step.
inline constexpr char kChart[] = "chart BĚH… [--quantity speed|pace|hr|altitude|cadence|power] [--x "
                                 "time|distance] [--size ŠxV] -o SOUBOR  "
                                 "graf běhů jako PNG, SVG nebo PDF (podle přípony)";
// Short forms are padded with spaces to 16 characters, so that the descriptions line up: "check"
// takes eleven, "runs [--json]" three.
inline constexpr char kCheck[] = "check           úplná kontrola souboru s daty (0 v pořádku, 1 poškozený)";
// The doubled backslash prints \n as the user has to type it, while the single one breaks the line
// here.
inline constexpr char kComment[] =
    "comment BĚH [TEXT]\n"
    "                  vypíše komentář běhu; s TEXTEM ho uloží (\\n je konec\n"
    "                  řádku, - čte text ze standardního vstupu, \"\" komentář "
    "smaže)";
inline constexpr char kDelete[] = "delete BĚH…     smaže běhy (vrátí je undo)";
// The exit codes are a promise to scripts: finding nothing new gives 0, and so does leaving the
// records unmarked, but answering Storno to the download question gives 1.
inline constexpr char kDownload[] =
    "download [--all] [--port CESTA] [--yes] [--mark-read | --no-mark-read]\n"
    "                  stáhne ze zařízení nové záznamy (--all všechny) a uloží je; port je\n"
    "                  ze setting.ini (vedle programu, jinak ~/.config/morvika/setting.ini),\n"
    "                  nebo --port (např. /dev/ttyUSB0);\n"
    "                  --yes stahování potvrdí, --mark-read / --no-mark-read odpoví na\n"
    "                  otázku, zda záznamy v zařízení označit jako staré; jinak se ptá.\n"
    "                  Vrací 0, když se vše požadované podařilo (i když nic nového není\n"
    "                  nebo se záznamy neoznačují), 1 při chybě nebo při odpovědi Storno\n"
    "                  na otázku, zda stahovat";
inline constexpr char kEdits[] = "edits [--json]  historie úprav, nejnovější první";
inline constexpr char kErase[] =
    "erase [--port CESTA] [--yes]\n"
    "                  smaže všechny záznamy v zařízení (--yes bez otázky); vrací 0 po\n"
    "                  potvrzení zařízení, 1 při chybě nebo při odpovědi Storno";
inline constexpr char kExport[] = "export (BĚH… | --all) --format gpx|tcx [-o SOUBOR]   "
                                  "běhy jako GPX 1.1 nebo TCX";
// One entry for two forms of the command. The second form starts inside the string and so carries
// its own two leading spaces.
inline constexpr char kImport[] =
    "import SOUBOR…   uloží běhy ze souborů GPX, TCX, FIT "
    "nebo z bloků dat ze zařízení\n"
    "  import --new SLOŽKA…  uloží soubory GPX, TCX a FIT ze složek (i vnořených),\n"
    "                  které dosud nebyly importovány (pozná je podle obsahu,\n"
    "                  ne podle názvu); soubor, který se ještě zapisuje, nechá\n"
    "                  na příště";
inline constexpr char kMerge[] =
    "merge BĚH BĚH…  sloučí běhy do nejdřívějšího z nich (časy se nesmějí překrývat)";
inline constexpr char kLoad[] =
    "load [--from RRRR-MM-DD] [--to RRRR-MM-DD] [--json]  zátěž (TRIMP), kondice, únava a forma "
    "po dnech; bez dat posledních 365 dní do dneška";
inline constexpr char kMap[] = "map BĚH [--colour none|speed|hr] [-o SOUBOR]  trasa běhu jako "
                               "samostatná stránka HTML, obarvená podle rychlosti nebo tepu";
inline constexpr char kPredict[] =
    "predict [--on RRRR-MM-DD] [--json]  odhad časů na 5 km, 10 km, půlmaraton a maraton z "
    "nejlepšího výkonu posledních 365 dní";
inline constexpr char kPurge[] = "purge --older-than DNŮ  zapomene úpravy starší než DNŮ dní "
                                 "(pak je nelze vrátit)";
inline constexpr char kRuns[] = "runs [--json]   běhy, jak je ukazuje seznam";
inline constexpr char kPoints[] = "points BĚH      body jednoho běhu jako CSV";
inline constexpr char kSport[] = "sport BĚH… running|cycling|walking|hiking|other  změní sport běhů";
inline constexpr char kSpikes[] =
    "spikes BĚH [--remove] [--json]  chybné body GPS běhu (rychlejší, než sport "
    "dovoluje); --remove je odstraní";
// The time counts from the start of the run, not by the clock; the same holds for trim.
inline constexpr char kSplit[] = "split BĚH --at H:MM:SS  rozdělí běh v čase od začátku; druhá část dostane "
                                 "nové číslo";
inline constexpr char kStats[] = "stats BĚH [--json]  tempo, čas v pohybu, stoupání, tep a úseky běhu";
// The words after --by are the ones grouping() in cli_totals.cpp accepts; it refuses others.
inline constexpr char kTotals[] =
    "totals [--by week|month|year] [--sport SPORT|all] [--json]  vzdálenost, čas a "
    "stoupání po týdnech, měsících nebo letech";
inline constexpr char kTrim[] = "trim BĚH [--from H:MM:SS] [--to H:MM:SS]  ponechá jen úsek běhu mezi časy "
                                "od jeho začátku";
inline constexpr char kUndo[] = "undo [ÚPRAVA]   vrátí nejnovější úpravu, nebo úpravu s tím číslem";
// The groups in brackets mirror setFromArgs() in cli_zones.cpp: hrmax needs --max, hrr needs --max
// and --rest, and custom needs six bounds and may take both rates.
inline constexpr char kZones[] =
    "zones [--json]  sady tepových zón a dny, od kterých platí\n"
    "  zones add --from RRRR-MM-DD (--method hrmax --max N [--rest N] | --method hrr --max N --rest N | "
    "--method custom --bounds a,b,c,d,e,f [--max N --rest N]) [--sex male|female]\n"
    "                  přidá sadu, nebo nahradí sadu téhož dne; maximální a klidový tep\n"
    "                  a pohlaví (výchozí male) dávají zátěž běhů (load, predict)\n"
    "  zones remove --from RRRR-MM-DD\n"
    "                  odebere sadu platnou od toho dne";

} // namespace cliusage
