// morvika-cli chart: the comparison chart as PNG, SVG or PDF. The SVG of each
// quantity is compared with a golden file by its structure (the series'
// colours in order, the texts), not byte for byte, so a change of font
// metrics or of the SVG writer does not fail it.
#include "golden.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("LANG=cs_CZ.UTF-8")});
}

// Run 1 at 10 km/h, run 2 faster at 12 km/h, both north along a meridian,
// twenty points ten seconds apart; each stands still once, without a heart
// rate there. Run 1 comes from a watch: cadence at every point but where it
// stands, power at every point; run 2 has neither.
void fillTwoRuns(const QString &path)
{
    TrackStore s(path);
    std::vector<TrackPoint> pts;
    qint32 id = 0;
    for (qint32 run = 1; run <= 2; ++run) {
        const double kmh = run == 1 ? 10 : 12;
        double lat = 49.2;
        for (int i = 0; i < 20; ++i) {
            const bool standing = i == 10;
            pts.push_back(testsupport::trackPoint(++id, run, QDate(2024, 5, run), QTime(7, 0).addSecs(i * 10),
                                                  lat, 16.6, 250 + i * (run == 1 ? 1 : -1),
                                                  standing ? 0.3 : kmh, standing ? 0 : 140 + run * 5 + i));
            lat += (standing ? 0 : kmh / 360.0) / 111.2;
        }
    }
    s.appendPoints(pts);
    std::vector<PointExtras> extras;
    for (int i = 0; i < 20; ++i)
        extras.push_back({i + 1, i == 10 ? kNoValue : 170.0 + i, 200.0 + 5 * i, kNoValue});
    s.putPointExtras(extras);
}

struct Svg {
    // Per drawn line of more than two points: its stroke colour and its
    // points' mean y (smaller is higher on the page).
    std::vector<std::pair<QString, double>> lines;
    QStringList texts;
};

Svg readSvg(const QByteArray &bytes)
{
    Svg svg;
    QXmlStreamReader xml(bytes);
    std::vector<QString> stroke{QString()};
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString s = xml.attributes().value(QLatin1String("stroke")).toString();
            stroke.push_back(s.isEmpty() ? stroke.back() : s);
            if (xml.name() == QLatin1String("polyline")) {
                const QStringList pts = xml.attributes()
                                            .value(QLatin1String("points"))
                                            .toString()
                                            .split(u' ', Qt::SkipEmptyParts);
                if (pts.size() > 2) {
                    double sum = 0;
                    for (const QString &p : pts)
                        sum += p.section(u',', 1, 1).toDouble();
                    svg.lines.emplace_back(stroke.back().toLower(), sum / double(pts.size()));
                }
            } else if (xml.name() == QLatin1String("text")) {
                svg.texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                stroke.pop_back();
            }
        } else if (xml.isEndElement()) {
            stroke.pop_back();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return svg;
}

// The structure that the golden comparison looks at.
QString structure(const Svg &svg)
{
    QStringList colours;
    for (const auto &[colour, y] : svg.lines)
        colours << colour;
    QStringList out;
    out << QStringLiteral("lines: ") + colours.join(u' ');
    // The titles: the chart's, the X axis's and the Y axis's, in that order;
    // tick labels vary with the fonts and are left out.
    for (const QString &t : svg.texts)
        if (t.contains(u' ') || t.contains(u'['))
            out << t;
    return out.join(u'\n');
}

} // namespace

TEST(CliChart, GoldenSvgOfEachQuantityByStructure)
{
    TempDir dir;
    fillTwoRuns(dir.file(QStringLiteral("behy.cds")));
    for (const char *q : {"speed", "pace", "hr", "altitude", "cadence", "power"}) {
        const QString name = QStringLiteral("chart.%1.svg").arg(QLatin1String(q));
        const auto r = cli(dir, {QStringLiteral("chart"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("--quantity"), QLatin1String(q), QStringLiteral("-o"), name});
        ASSERT_EQ(r.exitCode, 0) << q << r.err.toStdString();
        const QByteArray actual = testsupport::readFile(dir.file(name));
        if (testsupport::updatingGoldenFiles()) {
            testsupport::writeFile(testsupport::goldenPath(name), actual);
            continue;
        }
        const QByteArray golden = testsupport::readFile(testsupport::goldenPath(name));
        ASSERT_FALSE(golden.isEmpty()) << name.toStdString();
        const Svg got = readSvg(actual);
        EXPECT_EQ(structure(got), structure(readSvg(golden))) << q;
        // Red and green, in the order of the runs; a break splits a line in
        // two, and only pace and heart rate break here. Cadence and power
        // are run 1's alone (cadence broken where it stands), and the
        // legend says run 2 has nothing to draw.
        const QByteArray quantity(q);
        const bool watch = quantity == "cadence" || quantity == "power";
        const bool breaks = quantity == "pace" || quantity == "hr" || quantity == "cadence";
        ASSERT_EQ(got.lines.size(), (breaks ? 2u : 1u) * (watch ? 1u : 2u)) << q;
        EXPECT_EQ(got.lines.front().first, "#ff0000") << q;
        EXPECT_EQ(got.lines.back().first, watch ? "#ff0000" : "#008000") << q;
        EXPECT_EQ(got.texts.contains(QStringLiteral("2 – 02.05.2024 (bez dat)")), watch)
            << q << got.texts.join(u'|').toStdString();
    }
}

TEST(CliChart, FasterRunsPaceIsHigherOnThePage)
{
    TempDir dir;
    fillTwoRuns(dir.file(QStringLiteral("behy.cds")));
    for (const char *x : {"time", "distance"}) {
        const auto r = cli(dir, {QStringLiteral("chart"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("--quantity"), QStringLiteral("pace"), QStringLiteral("--x"),
                                 QLatin1String(x), QStringLiteral("-o"), QStringLiteral("x.svg")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const Svg svg = readSvg(testsupport::readFile(dir.file(QStringLiteral("x.svg"))));
        std::map<QString, double> meanY;
        for (const auto &[colour, y] : svg.lines)
            meanY[colour] = y;
        ASSERT_EQ(meanY.size(), 2u) << x;
        // Run 2 (green, 5:00 min/km) above run 1 (red, 6:00 min/km).
        EXPECT_LT(meanY["#008000"], meanY["#ff0000"]) << x;
        EXPECT_TRUE(svg.texts.contains(QStringLiteral("Tempo [min/km]"))) << x;
        EXPECT_TRUE(svg.texts.contains(
            QString::fromUtf8(QByteArray(x) == "time" ? "Čas záznamu" : "Vzdálenost [km]")))
            << x;
    }
}

// A run that stood still has no pace, and one without a chest strap no
// heart rate: the chart is empty with a note, and no axis reads -1:00.
TEST(CliChart, QuantityWithoutValuesDrawsAnEmptyChartWithANote)
{
    TempDir dir;
    {
        TrackStore s(dir.file(QStringLiteral("behy.cds")));
        std::vector<TrackPoint> pts;
        for (int i = 0; i < 20; ++i)
            pts.push_back(testsupport::trackPoint(i + 1, 1, QDate(2024, 5, 1), QTime(7, 0).addSecs(i * 10),
                                                  49.2, 16.6, 250, 0, 0));
        s.appendPoints(pts);
    }
    const struct {
        const char *quantity;
        QString note;
    } cases[] = {
        {"pace", QStringLiteral("Bez tempa: v zobrazených bězích se nikde neběželo rychleji než 1 km/h.")},
        {"hr", QStringLiteral("Bez tepu: zobrazené běhy nemají žádné měření tepové frekvence.")},
        {"cadence", QStringLiteral("Bez kadence: zobrazené běhy nemají žádné měření kadence.")},
        {"power", QStringLiteral("Bez výkonu: zobrazené běhy nemají žádné měření výkonu.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quantity);
        const auto r = cli(dir, {QStringLiteral("chart"), QStringLiteral("1"), QStringLiteral("--quantity"),
                                 QLatin1String(c.quantity), QStringLiteral("-o"), QStringLiteral("e.svg")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const Svg svg = readSvg(testsupport::readFile(dir.file(QStringLiteral("e.svg"))));
        EXPECT_TRUE(svg.lines.empty());
        EXPECT_TRUE(svg.texts.contains(c.note)) << svg.texts.join(u'|').toStdString();
        for (const QString &t : svg.texts)
            EXPECT_FALSE(t.startsWith(u'-') || t.startsWith(u'−')) << t.toStdString();
    }
    // Standing still is a speed of 0, drawn from 0 up, not from -1.
    const auto r = cli(
        dir, {QStringLiteral("chart"), QStringLiteral("1"), QStringLiteral("-o"), QStringLiteral("s.svg")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const Svg speed = readSvg(testsupport::readFile(dir.file(QStringLiteral("s.svg"))));
    EXPECT_TRUE(speed.texts.contains(QStringLiteral("0")) || speed.texts.contains(QStringLiteral("0,0")))
        << speed.texts.join(u'|').toStdString();
    for (const QString &t : speed.texts)
        EXPECT_FALSE(t.startsWith(u'-') || t.startsWith(u'−')) << t.toStdString();
}

namespace
{
// The legend's strokes and names in the order they are drawn: the stroke
// colour of each line of two points, and each text.
std::vector<std::pair<QString, QString>> legendOf(const QByteArray &bytes)
{
    std::vector<std::pair<QString, QString>> out;
    QXmlStreamReader xml(bytes);
    std::vector<QString> stroke{QString()};
    QString lastStroke;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString s = xml.attributes().value(QLatin1String("stroke")).toString();
            stroke.push_back(s.isEmpty() ? stroke.back() : s);
            if (xml.name() == QLatin1String("polyline") && xml.attributes()
                                                                   .value(QLatin1String("points"))
                                                                   .toString()
                                                                   .split(u' ', Qt::SkipEmptyParts)
                                                                   .size() == 2) {
                lastStroke = stroke.back().toLower();
            } else if (xml.name() == QLatin1String("text")) {
                out.emplace_back(lastStroke,
                                 xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
                stroke.pop_back();
            }
        } else if (xml.isEndElement()) {
            stroke.pop_back();
        }
    }
    return out;
}
} // namespace

// The file names each run by its number and date after a stroke of its
// colour, and says "(bez dat)" of a run with nothing to draw.
TEST(CliChart, LegendNamesEachRunAfterAStrokeOfItsColour)
{
    TempDir dir;
    {
        TrackStore s(dir.file(QStringLiteral("behy.cds")));
        std::vector<TrackPoint> pts;
        for (qint32 run = 1; run <= 3; ++run)
            for (int i = 0; i < 10; ++i)
                pts.push_back(testsupport::trackPoint(qint32(pts.size()) + 1, run, QDate(2024, 5, run * 3),
                                                      QTime(7, 0).addSecs(i * 10), 49.2 + i * 0.0003, 16.6,
                                                      250, 10 + run, run == 2 ? 0 : 150));
        s.appendPoints(pts);
    }
    const struct {
        const char *quantity;
        const char *second;
    } cases[] = {{"speed", "2 – 06.05.2024"}, {"hr", "2 – 06.05.2024 (bez dat)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quantity);
        const auto r = cli(dir, {QStringLiteral("chart"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("3"), QStringLiteral("--quantity"), QLatin1String(c.quantity),
                                 QStringLiteral("-o"), QStringLiteral("l.svg")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const auto legend = legendOf(testsupport::readFile(dir.file(QStringLiteral("l.svg"))));
        const std::pair<QString, QString> expected[] = {
            {QStringLiteral("#ff0000"), QStringLiteral("1 – 03.05.2024")},
            {QStringLiteral("#008000"), QString::fromUtf8(c.second)},
            {QStringLiteral("#ffff00"), QStringLiteral("3 – 09.05.2024")},
        };
        for (const auto &e : expected) {
            const auto it = std::find_if(legend.begin(), legend.end(),
                                         [&](const auto &l) { return l.second == e.second; });
            ASSERT_NE(it, legend.end()) << e.second.toStdString();
            EXPECT_EQ(it->first, e.first) << e.second.toStdString();
        }
    }
}

TEST(CliChart, PngAndPdfBySuffixAndSize)
{
    TempDir dir;
    fillTwoRuns(dir.file(QStringLiteral("behy.cds")));
    struct Case {
        const char *file;
        QStringList extra;
        QByteArray magic;
        int width, height;
    } cases[] = {
        {"a.png", {}, "\x89PNG", 1002, 561},
        {"b.PNG", {QStringLiteral("--size"), QStringLiteral("800x600")}, "\x89PNG", 800, 600},
        {"c.pdf", {}, "%PDF", 0, 0},
    };
    for (const Case &c : cases) {
        QStringList args = {QStringLiteral("chart"), QStringLiteral("2"), QStringLiteral("-o"),
                            QLatin1String(c.file)};
        args << c.extra;
        const auto r = cli(dir, args);
        ASSERT_EQ(r.exitCode, 0) << c.file << r.err.toStdString();
        const QByteArray bytes = testsupport::readFile(dir.file(QLatin1String(c.file)));
        EXPECT_TRUE(bytes.startsWith(c.magic)) << c.file;
        if (c.width) {
            // The PNG header: width and height, big-endian, at 16 and 20.
            auto be = [&](int at) {
                return (uchar(bytes[at]) << 24) | (uchar(bytes[at + 1]) << 16) | (uchar(bytes[at + 2]) << 8) |
                       uchar(bytes[at + 3]);
            };
            EXPECT_EQ(be(16), c.width) << c.file;
            EXPECT_EQ(be(20), c.height) << c.file;
        }
    }
}

TEST(CliChart, WrongUsageAndUnknownRuns)
{
    TempDir dir;
    fillTwoRuns(dir.file(QStringLiteral("behy.cds")));
    struct Case {
        QStringList args;
        int status;
        const char *says;
    } cases[] = {
        {{"chart", "1", "-o", "x.gif"}, 2, ".png, .svg ani .pdf"},
        {{"chart", "1"}, 2, "-o"},
        {{"chart", "-o", "x.png"}, 2, "číslo běhu"},
        {{"chart", "1", "--quantity", "stride", "-o", "x.png"}, 2, "--quantity"},
        {{"chart", "1", "--x", "laps", "-o", "x.png"}, 2, "--x"},
        {{"chart", "1", "--size", "10x10", "-o", "x.png"}, 2, "--size"},
        {{"chart", "1", "7", "-o", "x.png"}, 1, "7"},
        {{"chart", "1", "-o", "behy.cds.png"}, 0, ""},
    };
    for (const Case &c : cases) {
        const auto r = cli(dir, c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("x.png"))));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("x.gif"))));
}
