// chart RUN… [--quantity …] [--x time|distance] [--size WxH] -o FILE: the
// comparison chart that the window would show for those runs, ticked in that
// order, written as PNG, SVG or PDF.
#include "base/app_error.h"
#include "base/base_texts.h"
#include "base/output_file.h"
#include "chart/chart_drawing.h"
#include "chart/chart_file.h"
#include "chart/chart_series.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "store/output_guard.h"
#include "store/track_store.h"
#include "workspace/workspace.h"

#include <QIODevice>
#include <QRegularExpression>
#include <cerrno>

namespace
{
// Wide enough for every text of the chart, small enough for memory.
constexpr int kMinSide = 300;
// Both limits are inclusive and hold for each side alone: 300x10000 passes, 299x5000 does not.
constexpr int kMaxSide = 10000;

// The match is exact and case-sensitive, so "Speed" is refused like any unknown word. The
// exception leaves chart() while it still parses, before a file is opened.
ChartQuantity quantityNamed(const QString &name)
{
    if (name == QLatin1String("speed"))
        return ChartQuantity::Speed;
    if (name == QLatin1String("pace"))
        return ChartQuantity::Pace;
    if (name == QLatin1String("hr"))
        return ChartQuantity::HeartRate;
    if (name == QLatin1String("altitude"))
        return ChartQuantity::Altitude;
    if (name == QLatin1String("cadence"))
        return ChartQuantity::Cadence;
    if (name == QLatin1String("power"))
        return ChartQuantity::Power;
    throw cli::UsageError{QString::fromUtf8(clitext::kQuantityChoice).arg(name)};
}

ChartAxisX axisNamed(const QString &name)
{
    if (name == QLatin1String("time"))
        return ChartAxisX::Time;
    if (name == QLatin1String("distance"))
        return ChartAxisX::Distance;
    throw cli::UsageError{QString::fromUtf8(clitext::kAxisChoice).arg(name)};
}

QSize sizeNamed(const QString &text)
{
    // Five digits are enough for kMaxSide and keep toInt() far from overflow. 99999x500 therefore
    // matches here and is refused by the range check below.
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
    const QRegularExpressionMatch m = re.match(text);
    // Text that does not match becomes 0x0, which lies under kMinSide, so one range check refuses
    // both malformed and out-of-range sizes with the same message.
    const int w = m.hasMatch() ? m.captured(1).toInt() : 0, h = m.hasMatch() ? m.captured(2).toInt() : 0;
    if (w < kMinSide || h < kMinSide || w > kMaxSide || h > kMaxSide)
        throw cli::UsageError{QString::fromUtf8(clitext::kSizeChoice).arg(kMinSide).arg(kMaxSide).arg(text)};
    return QSize(w, h);
}

int chart(cli::Context &ctx)
{
    ChartQuantity quantity = ChartQuantity::Speed;
    ChartAxisX axis = ChartAxisX::Time;
    QSize size(ChartDrawing::kDefaultWidth, ChartDrawing::kDefaultHeight);
    QString outPath;
    std::vector<qint32> runs;
    // A copy, because the loop consumes the list from the front and ctx.args stays whole.
    QStringList args = ctx.args;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("-o") || a == QLatin1String("--quantity") || a == QLatin1String("--x") ||
            a == QLatin1String("--size")) {
            // Only a missing or empty value is refused. Whatever follows is taken as the value,
            // even if it looks like a switch: "-o --x" names the file "--x".
            if (args.isEmpty() || args.first().isEmpty())
                throw cli::UsageError{QString::fromUtf8(clitext::kNeedsValue).arg(a)};
            const QString v = args.takeFirst();
            if (a == QLatin1String("-o"))
                outPath = v;
            else if (a == QLatin1String("--quantity"))
                quantity = quantityNamed(v);
            else if (a == QLatin1String("--x"))
                axis = axisNamed(v);
            else
                size = sizeNamed(v);
        } else if (!a.startsWith(QLatin1Char('-')) ||
                   QRegularExpression(QStringLiteral("^-[0-9]+$")).match(a).hasMatch()) {
            // A negative number such as -5 comes here too, so that runNumber() judges it as a run
            // number instead of it being called an unknown argument. The order of the arguments is
            // kept, as the chart depends on it.
            runs.push_back(cli::runNumber(a));
        } else {
            throw cli::UsageError{QString::fromUtf8(clitext::kUnknownArgument).arg(a)};
        }
    }
    if (runs.empty())
        throw cli::UsageError{QString::fromUtf8(clitext::kAtLeastOneRun)};
    // An empty path can only mean that -o was not given, since an empty value was refused above.
    if (outPath.isEmpty())
        throw cli::UsageError{QString::fromUtf8(clitext::kChartNeedsFile)};
    chartfile::Kind kind;
    // The suffix settles the kind, and kind is read only after this call has returned true.
    if (!chartfile::kindOf(outPath, kind))
        throw cli::UsageError{QString::fromUtf8(clitext::kChartSuffix).arg(outPath)};

    // Reading only: works beside a running window and creates no file.
    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    // Stands before the drawing and the writing, so that the output cannot replace the track file
    // the runs are read from.
    refuseOutputOverDataFile(outPath, ctx.dbPath);
    // Every run is looked up before anything is drawn; one unknown number ends the command with no
    // output written.
    for (qint32 run : runs)
        if (!workspace.store().run(run))
            throw noSuchRunError(run, ctx.dbPath);

    ChartDrawing drawing;
    // The series are computed for this quantity and axis, and the drawing is told the same pair.
    // Both calls must agree, or the axes would describe other values than the curves.
    drawing.setSeries(workspace.chartSeries(runs, quantity, axis), quantity, axis);
    // The whole picture is made in memory first, so a failed drawing is reported before the output
    // file is opened for writing.
    const QByteArray bytes = chartfile::render(drawing, kind, size);
    if (bytes.isEmpty())
        throw AppError(QString::fromUtf8(clitext::kChartNotDrawn).arg(outPath));
    writeOutputFile(outPath, [&](QIODevice &file) {
        // Cleared so that a value left by an earlier call is not reported as the reason for this
        // failure.
        errno = 0;
        // A short write counts as a failure just like -1.
        if (file.write(bytes) != bytes.size())
            throw AppError(
                QString::fromUtf8(basetext::kWriteFailed).arg(outPath, writeFailureReason(file, errno)));
    });
    return 0;
}

const cli::Register regChart(QStringLiteral("chart"), QString::fromUtf8(cliusage::kChart), chart);

} // namespace
