// padprog_perf_report: the figures of the program's speed targets, measured side by side.
//
//   padprog_perf_report [--rounds N] [--platform offscreen|xvfb]... [--no-micro]
//
// Start-up: padprog's start (padprog_startup_probe) and two baselines built with the same
// flags: a bare Qt window of the keypad window's size that also waits 100 ms
// (padprog_bare_window), and the same window drawing the keypad window's legends in their
// faces (padprog_legends_window). The three are run in N rounds, each in another order, on
// each platform: offscreen, and on a real X server (an Xvfb the report starts, without a
// window manager); the medians of the time from starting the process to the first paint, of
// the CPU time and of the peak resident set, and their ratios. Each figure is taken at the
// same point of all programs: their first paint, or their whole run (start, first paint,
// exit), in which padprog's start-up also creates the editor, right after its first paint.
// A program pays for the font configuration when it first lays out text; a bare Qt 6.4
// window, which has no text, pays for it at its exit offscreen instead (Qt's font database
// sets the configuration up there to release it).
// First editor opening: the click on a keypad key until the editor is drawn, in N runs of a
// fresh program, offscreen. Then the medians of the in-process benchmarks of padprog_bench,
// their repetitions interleaved at random so that a change in the machine's load falls on both
// a benchmark and its baseline.

#include "ProbeReport.h"

#include "keypad/WorkingDirectory.h"
#include "platform/linux/UniqueFd.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultRounds = 30;
constexpr int kWarmUpRounds = 3;
constexpr int kMicroRepetitions = 9;
constexpr double kNsPerMs = 1e6;
constexpr double kUsPerMs = 1e3;
constexpr double kKiBPerMiB = 1024.0;
const QStringList kPlatformNames{QStringLiteral("offscreen"), QStringLiteral("xvfb")};

struct Mark {
    long long atNs = 0;
    long long cpuUs = 0;
    long rssKiB = 0;
};

// One run of a probe: its marks by name, the time it was started at, and the CPU time and
// peak resident set of the whole run, start to exit.
struct ProbeRun {
    long long startedNs = 0;
    std::map<std::string, Mark> marks;
    long long wholeRunCpuUs = 0;
    long wholeRunRssKiB = 0;

    const Mark& mark(const std::string& name) const {
        const auto found = marks.find(name);
        if (found == marks.end()) {
            throw std::runtime_error("the probe did not report " + name);
        }
        return found->second;
    }
    double msTo(const std::string& name) const {
        return static_cast<double>(mark(name).atNs - startedNs) / kNsPerMs;
    }
};

// Where the probes show their windows: Qt's platform, and the X display it connects to.
struct Platform {
    const char* name; // in the report
    std::string qpa;  // QT_QPA_PLATFORM
    std::string display;
};

const Platform kOffscreen{"offscreen", "offscreen", {}};

class Probes {
public:
    Probes(QString directory, QString workDir, QString hidRoot)
        : m_directory(std::move(directory)), m_workDir(std::move(workDir)),
          m_hidRoot(std::move(hidRoot)) {}

    ProbeRun run(const char* program, const std::vector<const char*>& arguments,
                 const Platform& platform) const {
        const std::string path = (m_directory + u'/' + QLatin1String(program)).toStdString();
        const std::string workDir = m_workDir.toStdString();
        const std::string hidRoot = m_hidRoot.toStdString();
        // Close-on-exec: the child's copy on standard output is made by dup2, which clears it.
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        const UniqueFd readEnd(output[0]);
        UniqueFd writeEnd(output[1]);
        // What the probe says on standard error (Qt's notes on the platform) is shown only if
        // it fails.
        const std::unique_ptr<FILE, int (*)(FILE*)> errors(std::tmpfile(), &std::fclose);
        if (!errors) {
            throw std::runtime_error("tmpfile failed");
        }
        ProbeRun result;
        result.startedNs = MonotonicNs();
        const pid_t child = fork();
        if (child == 0) {
            dup2(writeEnd.get(), STDOUT_FILENO);
            dup2(fileno(errors.get()), STDERR_FILENO);
            if (chdir(workDir.c_str()) != 0) {
                _exit(127);
            }
            setenv("QT_QPA_PLATFORM", platform.qpa.c_str(), 1);
            if (!platform.display.empty()) {
                setenv("DISPLAY", platform.display.c_str(), 1);
            }
            setenv("HID_SYSROOT", hidRoot.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(path.c_str())};
            for (const char* argument : arguments) {
                argv.push_back(const_cast<char*>(argument));
            }
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        writeEnd.reset();
        std::string text;
        char buffer[512];
        ssize_t got = 0;
        while ((got = read(readEnd.get(), buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        result.wholeRunCpuUs = CpuUs(usage);
        result.wholeRunRssKiB = usage.ru_maxrss;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::rewind(errors.get());
            for (int c = 0; (c = std::fgetc(errors.get())) != EOF;) {
                std::fputc(c, stderr);
            }
            throw std::runtime_error(std::string(program) + " failed");
        }
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            char name[64];
            Mark mark;
            if (std::sscanf(line.c_str(), "%63s %lld %lld %ld", name, &mark.atNs, &mark.cpuUs,
                            &mark.rssKiB) == 4) {
                result.marks[name] = mark;
            }
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return result;
    }

private:
    QString m_directory;
    QString m_workDir;
    QString m_hidRoot;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct StartFigures {
    std::vector<double> firstPaintMs, firstPaintCpuMs, wholeRunCpuMs, firstPaintRssMiB,
        wholeRunRssMiB;

    void add(const ProbeRun& run) {
        const auto ms = [](long long us) { return static_cast<double>(us) / kUsPerMs; };
        const auto mib = [](long kib) { return static_cast<double>(kib) / kKiBPerMiB; };
        firstPaintMs.push_back(run.msTo("first_paint"));
        firstPaintCpuMs.push_back(ms(run.mark("first_paint").cpuUs));
        wholeRunCpuMs.push_back(ms(run.wholeRunCpuUs));
        firstPaintRssMiB.push_back(mib(run.mark("first_paint").rssKiB));
        wholeRunRssMiB.push_back(mib(run.wholeRunRssKiB));
    }
};

// The programs of the start-up figures, padprog first, then its baselines.
constexpr std::array<const char*, 3> kStartPrograms{"padprog_startup_probe", "padprog_bare_window",
                                                    "padprog_legends_window"};

// A figure of the three programs and padprog's ratio to each baseline, with the target set on
// one of those ratios if any.
void printRow(const char* what, const char* unit, std::vector<double> StartFigures::*figure,
              const std::array<StartFigures, kStartPrograms.size()>& figures,
              const char* target = "") {
    const double program = median(figures[0].*figure);
    const double bare = median(figures[1].*figure);
    const double legends = median(figures[2].*figure);
    std::printf("| %s | %.1f %s | %.1f %s | %.2fx | %.1f %s | %.2fx | %s |\n", what, program, unit,
                bare, unit, program / bare, legends, unit, program / legends, target);
}

void reportStartUp(const Probes& probes, const Platform& platform, int rounds) {
    std::array<StartFigures, kStartPrograms.size()> figures;
    for (int i = 0; i < kWarmUpRounds + rounds; ++i) {
        // Each round starts with the next program, so that none always runs on a cache (or a
        // machine's state) the one before it left.
        for (std::size_t n = 0; n < kStartPrograms.size(); ++n) {
            const std::size_t which = (static_cast<std::size_t>(i) + n) % kStartPrograms.size();
            const ProbeRun run = probes.run(kStartPrograms[which], {}, platform);
            if (i >= kWarmUpRounds) {
                figures[which].add(run);
            }
        }
    }
    std::printf("Start-up, %s, medians of %d rounds in turn\n\n", platform.name, rounds);
    std::printf("| figure | padprog | bare Qt window | ratio | legends window | ratio | target "
                "|\n|---|---|---|---|---|---|---|\n");
    printRow("start to first paint", "ms", &StartFigures::firstPaintMs, figures,
             "bare window: at most 1.15x");
    printRow("CPU to first paint", "ms", &StartFigures::firstPaintCpuMs, figures);
    printRow("CPU, whole run (start, first paint, exit)", "ms", &StartFigures::wholeRunCpuMs,
             figures);
    printRow("peak RSS at first paint", "MiB", &StartFigures::firstPaintRssMiB, figures);
    printRow("peak RSS, whole run", "MiB", &StartFigures::wholeRunRssMiB, figures,
             "bare window: at most 1.2x");
    std::printf("\n");
}

// A virtual X server of the report's own, on a display number it picks itself, stopped with
// this object. Without a window manager, as a test display.
class XvfbServer {
public:
    XvfbServer() {
        m_server.setProgram(QStringLiteral("Xvfb"));
        // The server writes its display number and a line break to standard output once it
        // takes connections.
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // Ended with the report, even when the report is interrupted.
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.start();
        QByteArray number;
        while (!number.endsWith('\n') && m_server.waitForReadyRead(kStartTimeMs)) {
            number += m_server.readAllStandardOutput();
        }
        if (number.trimmed().isEmpty()) {
            throw std::runtime_error("Xvfb did not start: " +
                                     (m_server.error() == QProcess::FailedToStart
                                          ? m_server.errorString().toStdString()
                                          : std::string("it gave no display number")));
        }
        m_display = ":" + number.trimmed().toStdString();
    }
    ~XvfbServer() {
        m_server.terminate();
        if (!m_server.waitForFinished(kStopTimeMs)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return m_display; }

private:
    static constexpr int kStartTimeMs = 10'000;
    static constexpr int kStopTimeMs = 5'000;
    QProcess m_server;
    std::string m_display;
};

void reportEditorOpening(const Probes& probes, int runs) {
    std::vector<double> openingMs;
    for (int i = 0; i < runs; ++i) {
        const ProbeRun run = probes.run("padprog_startup_probe", {"--open-editor"}, kOffscreen);
        openingMs.push_back(
            static_cast<double>(run.mark("editor_drawn").atNs - run.mark("editor_click").atNs) /
            kNsPerMs);
    }
    std::printf("First editor opening (click on a keypad key until the editor is drawn), median "
                "of %d runs: %.1f ms\n\n",
                runs, median(openingMs));
}

void reportMicroBenchmarks(const QString& directory) {
    QProcess bench;
    bench.setProgram(directory + QStringLiteral("/padprog_bench"));
    bench.setArguments({QStringLiteral("--benchmark_format=json"),
                        QStringLiteral("--benchmark_repetitions=%1").arg(kMicroRepetitions),
                        QStringLiteral("--benchmark_report_aggregates_only=true"),
                        QStringLiteral("--benchmark_enable_random_interleaving=true")});
    bench.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bench.start();
    if (!bench.waitForFinished(-1) || bench.exitCode() != 0) {
        throw std::runtime_error("padprog_bench failed");
    }
    const QJsonArray results =
        QJsonDocument::fromJson(bench.readAllStandardOutput()).object()[u"benchmarks"].toArray();
    std::printf("In-process benchmarks (padprog_bench), medians of %d interleaved repetitions\n\n",
                kMicroRepetitions);
    std::printf("| benchmark | time | CPU time | counters |\n|---|---|---|---|\n");
    const QStringList figureKeys{QStringLiteral("real_time"),
                                 QStringLiteral("cpu_time"),
                                 QStringLiteral("iterations"),
                                 QStringLiteral("repetitions"),
                                 QStringLiteral("repetition_index"),
                                 QStringLiteral("threads"),
                                 QStringLiteral("aggregate_unit"),
                                 QStringLiteral("family_index"),
                                 QStringLiteral("per_family_instance_index")};
    // By name: interleaved repetitions come in any order.
    std::map<QString, QJsonObject> byName;
    for (const auto& value : results) {
        const QJsonObject result = value.toObject();
        if (result[u"aggregate_name"].toString() == u"median") {
            byName[result[u"run_name"].toString()] = result;
        }
    }
    for (const auto& [runName, result] : byName) {
        // The benchmarks' own counters are the numeric members Google Benchmark does not set.
        QStringList counters;
        for (auto member = result.begin(); member != result.end(); ++member) {
            if (member.value().isDouble() && !figureKeys.contains(member.key())) {
                counters << QStringLiteral("%1 %2")
                                .arg(member.key())
                                .arg(member.value().toDouble(), 0, 'f', 2);
            }
        }
        const QString unit = result[u"time_unit"].toString();
        std::printf("| %s | %.1f %s | %.1f %s | %s |\n", qPrintable(runName),
                    result[u"real_time"].toDouble(), qPrintable(unit),
                    result[u"cpu_time"].toDouble(), qPrintable(unit),
                    qPrintable(counters.join(QStringLiteral(", "))));
    }
    // A benchmark "<name>Baseline_<what>" is the baseline of "<name>": the ratio is printed.
    for (const auto& [name, baseline] : byName) {
        const qsizetype cut = name.indexOf(u"Baseline_");
        const auto measured = cut > 0 ? byName.find(name.left(cut)) : byName.end();
        if (measured != byName.end()) {
            const auto ratio = [&](QStringView figure) {
                return measured->second.value(figure).toDouble() /
                       baseline.value(figure).toDouble();
            };
            std::printf("\n%s against %s: %.2fx in time, %.2fx in CPU time\n",
                        qPrintable(measured->first), qPrintable(name), ratio(u"real_time"),
                        ratio(u"cpu_time"));
        }
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int rounds = kDefaultRounds;
    bool micro = true;
    QStringList platforms;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == u"--rounds" && i + 1 < arguments.size()) {
            rounds = std::max(1, arguments[++i].toInt());
        } else if (arguments[i] == u"--platform" && i + 1 < arguments.size() &&
                   kPlatformNames.contains(arguments[i + 1])) {
            platforms << arguments[++i];
        } else if (arguments[i] == u"--no-micro") {
            micro = false;
        } else {
            std::fprintf(stderr, "usage: padprog_perf_report [--rounds N] "
                                 "[--platform offscreen|xvfb]... [--no-micro]\n");
            return 2;
        }
    }
    if (platforms.isEmpty()) {
        platforms = kPlatformNames;
    }
    try {
        QTemporaryDir workDir;
        QTemporaryDir hidRoot;
        const QStringList problems = PrepareWorkingDirectory(workDir.path(), PADPROG_PICTURE_SET);
        if (!problems.isEmpty()) {
            throw std::runtime_error(problems.join(u'\n').toStdString());
        }
        const QString directory = QCoreApplication::applicationDirPath();
        const Probes probes(directory, workDir.path(), hidRoot.path());
        if (platforms.contains(u"offscreen")) {
            reportStartUp(probes, kOffscreen, rounds);
        }
        if (platforms.contains(u"xvfb")) {
            const XvfbServer server;
            reportStartUp(probes, Platform{"on Xvfb (xcb)", "xcb", server.display()}, rounds);
        }
        reportEditorOpening(probes, rounds);
        if (micro) {
            reportMicroBenchmarks(directory);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "padprog_perf_report: %s\n", error.what());
        return 1;
    }
    return 0;
}
