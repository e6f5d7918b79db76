// The media cache filled from the loopback maker server: a catalogue of
// 1,000 apps with 1,000 icons, wall time from the app's start until every
// icon is cached, beside `curl --parallel` fetching the same files in the
// same run; and the time to parse the catalogue and to pretty-write its
// cache document.
//
//   build/bench/crosspromo_bench [--apps N] [--rounds N]
//
// Each round runs the app and curl once each, alternating, over HTTP and
// then HTTPS; the figures are the medians.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_runtime.h"
#include "app/crosspromo/json_helper.h"
#include "app/crosspromo/media_cache.h"
#include "engine/base/log.h"
#include "engine/host/headless_host.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes a copy because it sorts. An even count gives the upper of the two middle values: of 20
// samples, the eleventh smallest. No samples give 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A file that cannot be opened yields an empty string, not an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Owns the server process: the constructor starts it and waits for its port file, the destructor
// sends SIGTERM and reaps it. The state directory must be fresh, as a leftover ports.json would
// end the wait at once with old facts.
struct Server {
  pid_t pid = -1;
  nlohmann::json facts;
  Server(const std::string& state, int apps, const std::string& scheme) {
    fs::create_directories(state);
    const std::string source = std::string(CT_SOURCE_ASSETS) + "/..";
    const std::string ports = state + "/ports.json";
    std::vector<std::string> args = {"/usr/bin/python3", source + "/tools/maker-server/maker_server.py",
                                     "--state-dir", state, "--port-file", ports, "--apps", std::to_string(apps),
                                     "--icon-size", "64", "--base-scheme", scheme};
    pid = ::fork();
    // The child never returns into the benchmark: execv replaces it, or _exit ends it with 127
    // without running the parent's exit handlers.
    if (pid == 0) {
      // Holds pointers into the strings of args, so args must stay unchanged; execv needs the
      // closing null.
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // Polls for up to 1200 * 50 ms, about a minute. If the file never appears, Slurp returns empty
    // text and the parse throws.
    for (int i = 0; i < 1200 && !fs::exists(ports); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    facts = nlohmann::json::parse(Slurp(ports));
  }
  ~Server() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

// Counts the icons the cache writes.
class IconCounter final : public engine::LogSink {
public:
  // Depends on the exact wording of the app's trace lines. If these prefixes change, the count
  // stays at 0 and AppFill runs into its time limit.
  void Write(std::int64_t, engine::Channel channel, std::string_view text) override {
    // A default time_point means no request seen yet, so only the first one is stamped.
    if (channel == engine::Channel::Trace && text.starts_with("web GET ") && first_request == Clock::time_point{})
      first_request = Clock::now();
    if (channel == engine::Channel::Trace && text.starts_with("cache write ") && text.find("/images/") != std::string_view::npos)
      ++icons;
  }
  int icons = 0;
  Clock::time_point first_request{};
};

// The app from its start until `apps` icons are cached.
double AppFill(const std::string& server, const std::string& ca, int apps, const std::string& data_dir,
               double* from_request) {
  // Starts each run with an empty cache; otherwise icons from the previous round would not need
  // fetching again.
  fs::remove_all(data_dir);
  IconCounter counter;
  // Added before Init so that no early trace line is missed, and removed only after the runtime is
  // gone.
  engine::Log::AddSink(&counter);
  const auto start = Clock::now();
  double elapsed = -1;
  {
    // The inner scope destroys the host and runtime while the counter still exists; the times are
    // taken inside it, so teardown is not measured.
    app::AppRuntime runtime;
    app::AppOptions o;
    o.headless = true;
    o.load_user_settings = false;
    o.data_dir = data_dir;
    // No charged latency: virtual time waits for every transfer in real time.
    // Room in the media cache for every icon (its default holds 500 files).
    o.set_arguments = {"crosspromo_server=" + server, "ca_file=" + ca, "net_latency=0",
                       "media_cache_max_files=" + std::to_string(2 * apps + 100)};
    std::string error;
    if (!runtime.Init(o, &error)) {
      std::fprintf(stderr, "crosspromo_bench: %s\n", error.c_str());
      std::exit(1);
    }
    engine::HeadlessHost host(runtime.world(), engine::FrameStep{1, 300}, nullptr);
    runtime.BuildScene();
    std::int64_t t = 0;
    // The 300 is a limit in real seconds. A run that reaches it is reported below, but its time is
    // still returned.
    while (counter.icons < apps && Seconds(Clock::now() - start) < 300) {
      // One 300th of a second in nanoseconds, matching the host's frame step of 1/300.
      t += 3'333'333;
      host.RunUntil(t);
    }
    elapsed = Seconds(Clock::now() - start);
    *from_request = Seconds(Clock::now() - counter.first_request);
  }
  engine::Log::RemoveSink(&counter);
  if (counter.icons < apps) std::fprintf(stderr, "crosspromo_bench: only %d of %d icons cached\n", counter.icons, apps);
  return elapsed;
}

// curl --parallel over the catalogue and the same icons.
double CurlFill(const std::string& catalogue_url, const std::vector<std::string>& icons, const std::string& ca,
                const std::string& out_dir) {
  fs::remove_all(out_dir);
  fs::create_directories(out_dir);
  // Placed beside out_dir, not in it, so that the count of fetched files below does not include
  // it.
  const std::string config = out_dir + ".cfg";
  {
    std::ofstream cfg(config);
    cfg << "url = \"" << catalogue_url << "\"\noutput = \"" << out_dir << "/catalogue.json\"\n";
    for (std::size_t i = 0; i < icons.size(); ++i)
      cfg << "url = \"" << icons[i] << "\"\noutput = \"" << out_dir << "/" << i << ".png\"\n";
  }
  // With -f an HTTP error becomes a failing exit status instead of a saved error page.
  const std::string command = "curl --parallel --parallel-max 50 --no-progress-meter -f --cacert '" + ca + "' -K '" + config + "'";
  // The time includes starting the shell and curl, much as AppFill includes the app's own start.
  const auto start = Clock::now();
  const int rc = std::system(command.c_str());
  const double elapsed = Seconds(Clock::now() - start);
  if (rc != 0) std::fprintf(stderr, "crosspromo_bench: curl exited with %d: %s\n", rc, command.c_str());
  std::size_t fetched = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(out_dir)) ++fetched;
  // One file per icon plus the catalogue: 1000 icons should leave 1001 files.
  if (fetched != icons.size() + 1) std::fprintf(stderr, "crosspromo_bench: curl fetched %zu files\n", fetched);
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  int apps = 1000, rounds = 5;
  // Options are read in pairs: a last flag without a value is ignored, and an unknown name is
  // skipped along with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--apps") apps = std::atoi(argv[i + 1]);
    if (std::string(argv[i]) == "--rounds") rounds = std::atoi(argv[i + 1]);
  }
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/crosspromo-bench-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);

  std::printf("catalogue of %d apps with %d icons (64 x 64 PNG) from the loopback maker server; %d rounds, medians\n\n",
              apps, apps, rounds);
  std::printf("| scheme | app: start to every icon cached | app: catalogue request to every icon cached | "
              "curl --parallel (50) | ratio from start | ratio from request |\n"
              "| --- | --- | --- | --- | --- | --- |\n");
  // Declared outside the loop because the parse timings at the end use the text left by the last
  // scheme.
  std::string catalogue_text;
  for (const std::string scheme : {"http", "https"}) {
    // Lives for one pass, so the first server is stopped before the second starts; each scheme has
    // its own state directory and thus a fresh port file.
    Server server(dir + "/server-" + scheme, apps, scheme);
    // The HTTP base serves the http pass, and also stands in when the server reports an empty
    // HTTPS base.
    const std::string base = server.facts["https"].get<std::string>().empty() || scheme == "http"
                                 ? server.facts["http"].get<std::string>()
                                 : server.facts["https"].get<std::string>();
    const std::string ca = server.facts["ca_file"];
    const std::string catalogue_url = base + server.facts["catalogue"].get<std::string>();
    // Read from the server's directory on disk, so collecting the icon list makes no request of
    // its own.
    catalogue_text = Slurp(server.facts["root"].get<std::string>() + server.facts["catalogue"].get<std::string>());
    std::vector<std::string> icons;
    const nlohmann::json document = nlohmann::json::parse(catalogue_text);
    for (const auto& item : document["Items"]) icons.push_back(item["icon"]);
    std::vector<double> app_times, request_times, curl_times;
    // App and curl take turns within a round, so a slow spell of the machine tends to affect both.
    for (int r = 0; r < rounds; ++r) {
      double from_request = 0;
      app_times.push_back(AppFill(base, ca, apps, dir + "/data", &from_request));
      request_times.push_back(from_request);
      curl_times.push_back(CurlFill(catalogue_url, icons, ca, dir + "/curl"));
    }
    const double a = Median(app_times), q = Median(request_times), c = Median(curl_times);
    // The ratios divide the app's time by curl's: 3.0 s against 1.5 s prints 2.00, and below 1 the
    // app was faster.
    std::printf("| %s | %.3f s | %.3f s | %.3f s | %.2f | %.2f |\n", scheme.c_str(), a, q, c, a / c, q / c);
    std::fflush(stdout);
  }

  // Parse and pretty-write of the same catalogue.
  std::vector<double> parse, write, save;
  std::vector<app::AppData> data;
  for (int i = 0; i < 20; ++i) {
    // Neighbouring stamps bound one call each. From the second pass on, the parse figure also
    // includes releasing the previous list, since data outlives the pass.
    auto t0 = Clock::now();
    data = app::JsonHelper::FromJson<app::AppData>(catalogue_text);
    auto t1 = Clock::now();
    const std::string pretty = app::JsonHelper::ToJson(data, true);
    auto t2 = Clock::now();
    app::SaveCacheFile(dir + "/crosspromo.json", pretty, true, nullptr);
    auto t3 = Clock::now();
    parse.push_back(Seconds(t1 - t0) * 1000);
    write.push_back(Seconds(t2 - t1) * 1000);
    save.push_back(Seconds(t3 - t2) * 1000);
  }
  std::printf("\n| catalogue of %d apps (%zu bytes served) | median of 20 |\n| --- | --- |\n", apps, catalogue_text.size());
  std::printf("| parse (FromJson) | %.2f ms |\n| pretty-write (ToJson, indented) | %.2f ms |\n"
              "| atomic write of the cache document (with fsync) | %.2f ms |\n",
              Median(parse), Median(write), Median(save));
  // Setting the variable to any value, even an empty one, keeps the directory for inspection.
  if (!std::getenv("CROSSPROMO_BENCH_KEEP")) fs::remove_all(dir);
  return 0;
}
