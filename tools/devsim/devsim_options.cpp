/*
 * Turns the argument list into a DevsimOptions. The parser takes one option at a time from
 * ArgReader, which also fetches and checks its value; rules that join several options are tested
 * only after the loop, so their order on the command line does not matter. The first problem found
 * is thrown as DevsimUsageError and no partial result gets out. The help texts are separate
 * literals, so a new option or a changed default has to be entered there as well.
 */
#include "devsim_options.h"

#include <limits>

namespace
{

// A cursor over the arguments. Call next for an option name, then at most one of value, number or
// hex for its value, or noValue for a plain switch. It keeps a reference to the list, which must
// outlive it.
class ArgReader
{
  public:
    explicit ArgReader(const QStringList &args) : m_args(args) {}

    bool atEnd() const { return m_at >= m_args.size(); }

    // The next option name; "--name=value" leaves the value for value().
    QString next()
    {
        // Needs atEnd to be false. A value left over from the previous option is dropped here, so
        // it cannot be taken for this one's.
        QString arg = m_args.at(m_at++);
        m_inlineValue.reset();
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // Only the first "=" splits: "--link=a=b" gives "--link" and "a=b". The test eq > 2 asks
        // for at least one character of name, so "--=x" stays whole and is reported as unknown.
        if (arg.startsWith(QLatin1String("--")) && eq > 2) {
            m_inlineValue = arg.mid(eq + 1);
            arg.truncate(eq);
        }
        m_current = arg;
        return arg;
    }

    QString value()
    {
        // The optional tells "--name=" with an empty value from "--name" alone; only the latter
        // goes on to the next argument.
        if (m_inlineValue) {
            QString v = *m_inlineValue;
            m_inlineValue.reset();
            return v;
        }
        if (atEnd())
            throw DevsimUsageError{QStringLiteral("přepínač %1 potřebuje hodnotu").arg(m_current)};
        // Taken as it stands even when it starts with a dash, so "--new -1" reaches the range
        // check instead of being read as an option.
        return m_args.at(m_at++);
    }

    qint64 number(qint64 low, qint64 high)
    {
        const QString text = value();
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        // Text after the digits and numbers too large for 64 bits clear ok. The bounds are
        // inclusive, and callers choose them so that their narrowing casts lose nothing.
        if (!ok || n < low || n > high)
            throw DevsimUsageError{QStringLiteral("%1 chce celé číslo od %2 do %3, ne „%4“")
                                       .arg(m_current)
                                       .arg(low)
                                       .arg(high)
                                       .arg(text)};
        return n;
    }

    QByteArray hex()
    {
        // The bytes are one value: written with spaces, they have to arrive as a single quoted
        // argument.
        const QString text = value();
        std::optional<QByteArray> bytes = parseHexBytes(text);
        if (!bytes)
            throw DevsimUsageError{QStringLiteral("%1 chce bajty šestnáctkově, například „03 01 58“, ne „%2“")
                                       .arg(m_current, text)};
        return *bytes;
    }

    // Leftover "=value" on a switch that takes none.
    void noValue()
    {
        if (m_inlineValue)
            throw DevsimUsageError{QStringLiteral("přepínač %1 nemá hodnotu").arg(m_current)};
    }

  private:
    const QStringList &m_args;
    qsizetype m_at = 0;
    QString m_current;
    std::optional<QString> m_inlineValue;
};

constexpr qint64 kIntMax = std::numeric_limits<int>::max();

} // namespace

DevsimOptions parseDevsimOptions(const QStringList &args)
{
    DevsimOptions o;
    TrackOptions tracks;
    // These flags remember that an option was typed, which the value alone cannot show:
    // "--split-pause 50" equals the default but still needs --split-replies.
    bool runsGiven = false, trackDetailGiven = false, pauseGiven = false, splitPauseGiven = false;
    ArgReader r(args);
    while (!r.atEnd()) {
        const QString opt = r.next();
        // Compares whole names, so abbreviations are refused. A "=value" part is already gone from
        // opt.
        auto is = [&](const char *name) { return opt == QLatin1String(name); };
        if (is("--block")) {
            o.blockFile = r.value();
        } else if (is("--runs")) {
            tracks.runs = int(r.number(1, TrackOptions::kMaxRuns));
            runsGiven = true;
        } else if (is("--points")) {
            tracks.pointsPerRun = int(r.number(1, DeviceMemory::kMaxRecords));
            trackDetailGiven = true;
        } else if (is("--seed")) {
            tracks.seed = quint32(r.number(0, 0xFFFFFFFFLL));
            trackDetailGiven = true;
        } else if (is("--start-date")) {
            const QString text = r.value();
            const QDate date = QDate::fromString(text, Qt::ISODate);
            // Bounds only the first day. Runs that go on past 2099 are noticed when main encodes
            // the records.
            if (!date.isValid() || date.year() < 2000 || date.year() > 2099)
                throw DevsimUsageError{
                    QStringLiteral("--start-date chce datum RRRR-MM-DD v letech 2000 až 2099, ne „%1“")
                        .arg(text)};
            tracks.startDate = date;
            trackDetailGiven = true;
        } else if (is("--new")) {
            // Only the capacity can be checked here; how many records there are is known after
            // loading, when setNewCount makes the stricter test.
            o.newCount = r.number(0, DeviceMemory::kMaxRecords);
        } else if (is("--save-block")) {
            o.saveBlockFile = r.value();
        } else if (is("--save-only")) {
            r.noValue();
            o.saveOnly = true;
        } else if (is("--link")) {
            o.linkPath = r.value();
        } else if (is("--exit-after-idle")) {
            // Starts at 1 because 0 stands for no idle limit.
            o.exitAfterIdleS = int(r.number(1, 24 * 3600));
        } else if (is("--chunk")) {
            // Starts at 1, so a chunkSize of 0 after the loop means that --chunk was not given.
            o.faults.chunkSize = int(r.number(1, kIntMax));
        } else if (is("--pause")) {
            o.faults.chunkPauseMs = int(r.number(0, 60000));
            pauseGiven = true;
        } else if (is("--chunk-replies")) {
            r.noValue();
            o.faults.chunkReplies = true;
        } else if (is("--split-replies")) {
            r.noValue();
            o.faults.splitReplies = true;
        } else if (is("--split-pause")) {
            o.faults.splitPauseMs = int(r.number(0, 60000));
            splitPauseGiven = true;
        } else if (is("--drop-byte")) {
            // Not tied to a block size, which is unknown here. 0 is the leading byte, and the
            // default -1 cannot be entered, so it keeps meaning no loss.
            o.faults.dropByte = r.number(0, std::numeric_limits<qint64>::max());
        } else if (is("--stall-after")) {
            o.faults.stallAfter = r.number(0, std::numeric_limits<qint64>::max());
        } else if (is("--extra-bytes")) {
            o.faults.extraBytes = r.hex();
        } else if (is("--fail-mark")) {
            r.noValue();
            o.faults.failMark = true;
        } else if (is("--fail-erase")) {
            r.noValue();
            o.faults.failErase = true;
        } else if (is("--silent")) {
            r.noValue();
            o.faults.silent = true;
        } else if (is("--reply-hex")) {
            o.faults.replyToP = r.hex();
        } else if (is("--verbose")) {
            r.noValue();
            o.verbose = true;
        } else if (is("--help") || is("-h")) {
            // Does not end the loop: a wrong option after it, or a failed check below, still
            // throws before main can show the help.
            o.help = true;
        } else {
            throw DevsimUsageError{QStringLiteral("neznámý přepínač „%1“").arg(opt)};
        }
    }

    if (runsGiven && !o.blockFile.isEmpty())
        throw DevsimUsageError{
            QStringLiteral("--block a --runs nejdou spolu: záznamy jsou buď ze souboru, nebo vytvořené")};
    if (trackDetailGiven && !runsGiven)
        throw DevsimUsageError{QStringLiteral("--points, --seed a --start-date patří k --runs")};
    if (runsGiven) {
        // Each factor was in range by itself, but their product may still exceed the memory.
        if (qint64(tracks.runs) * tracks.pointsPerRun > DeviceMemory::kMaxRecords)
            throw DevsimUsageError{
                QStringLiteral("%1 běhů po %2 bodech se do paměti zařízení nevejde (nejvýš %3 záznamů)")
                    .arg(tracks.runs)
                    .arg(tracks.pointsPerRun)
                    .arg(DeviceMemory::kMaxRecords)};
        // Set only with --runs, because fillMemory takes the presence of tracks as the request to
        // generate records.
        o.tracks = tracks;
    }
    if (o.saveOnly && o.saveBlockFile.isEmpty())
        throw DevsimUsageError{QStringLiteral("--save-only patří k --save-block")};
    // Without a chunk size everything goes out in one piece with no pause, so the option would
    // silently do nothing.
    if (pauseGiven && o.faults.chunkSize == 0)
        throw DevsimUsageError{QStringLiteral("--pause patří k --chunk")};
    if (o.faults.chunkReplies && o.faults.chunkSize == 0)
        throw DevsimUsageError{QStringLiteral("--chunk-replies patří k --chunk")};
    if (splitPauseGiven && !o.faults.splitReplies)
        throw DevsimUsageError{QStringLiteral("--split-pause patří k --split-replies")};
    return o;
}

QString devsimSynopsis()
{
    return QStringLiteral(
        "Použití: morvika-devsim [ZÁZNAMY] [--new K] [--save-block SOUBOR [--save-only]]\n"
        "                        [--link CESTA] [--exit-after-idle S] [CHYBY LINKY] [--verbose]\n");
}

QString devsimUsage()
{
    // The defaults in parentheses are plain text: the 50 for --split-pause repeats
    // LineFaults::splitPauseMs, and the two must be changed together.
    return devsimSynopsis() +
           QStringLiteral(
               "Simulátor záznamového zařízení na pseudoterminálu. Na prvním řádku výstupu vypíše cestu\n"
               "k zařízení (tu otevírá program) a běží do SIGINT/SIGTERM.\n"
               "\n"
               "Záznamy (bez nich je paměť zařízení prázdná):\n"
               "  --block SOUBOR        blok tak, jak ho posílá zařízení (úvodní bajt, pak 23bajtové "
               "záznamy)\n"
               "  --runs N              vytvoří N běhů (1–255) kolem Brna\n"
               "    --points M          bodů na běh (600, tedy 20 až 50 minut)\n"
               "    --seed S            semínko náhody (1); stejné semínko, stejné běhy\n"
               "    --start-date RRRR-MM-DD  den prvního běhu (2023-04-03)\n"
               "  --new K               nových je jen posledních K záznamů (jinak všechny)\n"
               "  --save-block SOUBOR   uloží blok záznamů do souboru (pro morvika-cli import)\n"
               "  --save-only           jen uloží blok a skončí\n"
               "\n"
               "Běh:\n"
               "  --link CESTA          symbolický odkaz CESTA na zařízení, při konci se odstraní\n"
               "  --exit-after-idle S   skončí po S sekundách bez provozu\n"
               "  --verbose             přijaté příkazy na standardní chybový výstup\n"
               "\n"
               "Chyby linky:\n"
               "  --chunk N             bloky po N bajtech\n"
               "    --pause MS          s pauzou MS ms mezi kousky (0)\n"
               "    --chunk-replies     po kouscích i odpovědi\n"
               "  --split-replies       každá odpověď ve dvou kusech\n"
               "    --split-pause MS    pauza mezi nimi (50)\n"
               "  --drop-byte K         v příštím bloku se ztratí bajt K (od 0)\n"
               "  --stall-after K       příští blok se po K bajtech zasekne, zbytek nepřijde\n"
               "  --extra-bytes HEX     za každým blokem ještě tyto bajty\n"
               "  --fail-mark           „O“ selže (03 02 45), nic se neoznačí\n"
               "  --fail-erase          „C“ selže (03 01 45), nic se nesmaže\n"
               "  --reply-hex HEX       na „P“ odpoví přesně těmito bajty, např. „03 01 58“\n"
               "  --silent              neodpoví na žádný příkaz\n");
}
