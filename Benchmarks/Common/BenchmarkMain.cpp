// The main of every benchmark program (added by tarvo_add_benchmark): the library's own, except
// that a benchmark that skipped with an error fails the program. A benchmark that cannot set up
// (its data missing, its device refused) reports itself that way, and a run that exits 0 after it
// would look like a working benchmark to CI.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Hands every report on to the display reporter and keeps the names of runs that ended in an error.
class ErrorNotingReporter final : public benchmark::BenchmarkReporter
{
  public:
    explicit ErrorNotingReporter(benchmark::BenchmarkReporter* display) : m_Display(display) {}

    bool ReportContext(const Context& context) override { return m_Display->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.error_occurred)
                m_Failed.push_back(run.benchmark_name() + ": " + run.error_message);
        m_Display->ReportRuns(runs);
    }
    void Finalize() override { m_Display->Finalize(); }

    const std::vector<std::string>& Failed() const { return m_Failed; }

  private:
    benchmark::BenchmarkReporter* m_Display;
    std::vector<std::string> m_Failed;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ErrorNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& failed : reporter.Failed())
        std::fprintf(stderr, "benchmark skipped with an error: %s\n", failed.c_str());
    return reporter.Failed().empty() ? 0 : 1;
}
