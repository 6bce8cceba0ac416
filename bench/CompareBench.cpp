// Speed of the comparison: the overlay chart of 16 loggers × 43200 records
// (a month at one-minute intervals) at 1920 × 1080 against the single-log
// chart of a full log, and the mapping report of the same loggers.
//
// A single log holds at most 140000 records of three channels, 420000
// points: fewer than the comparison's 691200. So the chart is measured
// twice: at 16 × 43200 against the full single-log chart (aim: within 2×),
// and at 16 × 26250, the single log's 420000 points, against the same.
#include "RatioReporter.h"

#include "chart/DrawChart.h"
#include "compare/CompareChart.h"
#include "compare/CompareSession.h"
#include "compare/CompareTime.h"
#include "compare/MappingReport.h"
#include "logdata/LogFile.h"
#include "logdata/LogStore.h"
#include "logdata/Units.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QSize ChartSize(1920, 1080);
constexpr int Loggers = 16;
constexpr size_t MonthOfMinutes = 43200;
constexpr size_t SingleLogPoints = size_t(LogCapacity) * 3;

// A month at one-minute intervals per position of a cold room: a daily swing,
// each position a little warmer or colder, sensor noise in tenths.
const SeriesInput& Study(size_t records)
{
    static std::map<size_t, SeriesInput> made;
    auto [it, fresh] = made.try_emplace(records);
    if (!fresh)
        return it->second;
    SeriesInput& in = it->second;
    const int64_t t0 = *StampSeconds("20240301000000");
    uint32_t noise = 12345;
    for (int k = 0; k < Loggers; ++k) {
        LoggerSeries s;
        char id[11];
        std::snprintf(id, sizeof id, "MP%08d", k + 1);
        s.loggerId = QByteArray(id, 10);
        s.loggerName = QByteArray("POSITION-") + QByteArray::number(k + 1);
        s.channelCount = 1;
        s.times.resize(records);
        s.values[0].resize(records);
        for (size_t i = 0; i < records; ++i) {
            noise = noise * 1103515245u + 12345u;
            const double jitter = double((noise >> 16) % 100) / 100.0 - 0.5;
            s.times[i] = t0 + int64_t(i) * 60;
            s.values[0][i] = float(std::round((5 + 0.15 * k + 1.5 * std::sin(i * 2 * M_PI / 1440.0) + jitter) * 10) / 10);
        }
        s.sources.push_back({QStringLiteral("position-%1.logu").arg(k + 1), QByteArray(64, '0')});
        in.series.push_back(std::move(s));
    }
    return in;
}

CompareOptions Options()
{
    CompareOptions options;
    ChannelLimits limits;
    limits.low = 2;
    limits.high = 8;
    options.limits = limits;
    return options;
}

// The single-log chart's full log: three channels of 140000 records.
LogStore& FullStore()
{
    static std::unique_ptr<LogStore> store = [] {
        auto s = std::make_unique<LogStore>();
        std::strcpy(s->loggerName, "BENCH");
        std::memcpy(s->loggerId, "0123456789", 10);
        s->celsius = 1;
        s->channelCount = 3;
        s->channelKind[0] = 0;
        s->channelKind[1] = 1;
        s->channelKind[2] = 8;
        s->recordCount = LogCapacity;
        uint32_t noise = 12345;
        const int64_t t0 = *StampSeconds("20110101000000");
        for (uint32_t i = 0; i < LogCapacity; ++i) {
            noise = noise * 1103515245u + 12345u;
            const double jitter = double((noise >> 16) % 100) / 100.0 - 0.5;
            const double day = std::sin(i * 2 * M_PI / 1440.0);
            s->value[1][i] = float(20 + 6 * day + jitter);
            s->value[2][i] = float(55 - 15 * day + 2 * jitter);
            s->value[3][i] = float(10 + 3 * day + jitter);
            std::memcpy(s->timestamp(i), SecondsStamp(t0 + int64_t(i) * 60).constData(), TimestampLength);
        }
        SetUnitTexts(*s);
        s->ComputeStatistics();
        return s;
    }();
    return *store;
}

void BM_SingleLogChart(benchmark::State& state)
{
    QImage image(ChartSize, QImage::Format_RGB32);
    const LogStore& store = FullStore();
    ChartSurface surface;
    surface.rect = QRect(QPoint(0, 0), ChartSize);
    surface.defaultFont = QGuiApplication::font();
    for (auto _ : state) {
        QPainter p(&image);
        benchmark::DoNotOptimize(DrawChart(p, store, surface));
    }
    state.counters["points"] = double(SingleLogPoints);
}

void BM_CompareChart(benchmark::State& state)
{
    const size_t records = size_t(state.range(0));
    const Comparison c = BuildComparison(Study(records), Options());
    QImage image(ChartSize, QImage::Format_RGB32);
    CompareChartSurface surface;
    surface.rect = QRect(QPoint(0, 0), ChartSize);
    surface.defaultFont = QGuiApplication::font();
    for (auto _ : state) {
        QPainter p(&image);
        benchmark::DoNotOptimize(DrawCompareChart(p, c, surface));
    }
    state.counters["points"] = double(records * Loggers);
}

// The mapping report from the loaded series: the comparison, its figures and
// the PDF (three pages with the chart), written into memory.
void BM_MappingReport(benchmark::State& state)
{
    const SeriesInput& in = Study(MonthOfMinutes);
    const QDateTime madeAt = QDateTime::currentDateTime();
    for (auto _ : state) {
        const Comparison c = BuildComparison(in, Options());
        const MappingAnalysis a = AnalyseMapping(c);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!WriteMappingReport(buffer, c, a, madeAt)) {
            state.SkipWithError("the report was not written");
            return;
        }
        benchmark::DoNotOptimize(buffer.size());
    }
}

// The same from the sixteen .logu files on disk, each read and hashed.
void BM_MappingReportFromFiles(benchmark::State& state)
{
    static QTemporaryDir dir;
    static QStringList paths;
    if (paths.isEmpty()) {
        auto store = std::make_unique<LogStore>();
        for (const LoggerSeries& s : Study(MonthOfMinutes).series) {
            std::memset(store->loggerName, 0, sizeof store->loggerName);
            std::memcpy(store->loggerName, s.loggerName.constData(), size_t(s.loggerName.size()));
            std::memcpy(store->loggerId, s.loggerId.constData(), 10);
            store->celsius = 1;
            store->channelCount = 1;
            store->recordCount = uint32_t(s.size());
            for (uint32_t i = 0; i < store->recordCount; ++i) {
                std::memcpy(store->timestamp(i), SecondsStamp(s.times[i]).constData(), TimestampLength);
                store->value[1][i] = s.values[0][i];
            }
            const QString path = dir.filePath(QString::fromLatin1(s.loggerName) + QStringLiteral(".logu"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || !WriteLogFile(f, *store)) {
                state.SkipWithError("cannot write the sample logs");
                return;
            }
            paths << path;
        }
    }
    const QDateTime madeAt = QDateTime::currentDateTime();
    for (auto _ : state) {
        const CompareSession session(LoadLogFiles(paths), Options());
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!WriteMappingReport(buffer, session.comparison(), session.analysis(), madeAt)) {
            state.SkipWithError("the report was not written");
            return;
        }
        benchmark::DoNotOptimize(buffer.size());
    }
}

BENCHMARK(BM_SingleLogChart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareChart)->Arg(MonthOfMinutes)->Arg(SingleLogPoints / Loggers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MappingReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MappingReportFromFiles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.PrintRatio("BM_CompareChart/" + std::to_string(MonthOfMinutes), "BM_SingleLogChart", 2.0);
    reporter.PrintRatio("BM_CompareChart/" + std::to_string(SingleLogPoints / Loggers), "BM_SingleLogChart", 2.0);
    // The report's aim is absolute: under a second. The ratio against a
    // second-long baseline is not measured; the table above gives its time.
    benchmark::Shutdown();
    return 0;
}
