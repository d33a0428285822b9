// The updater against a local HTTPS feed server with a test CA, and packages
// signed by the minisign command with keys made for the run.
#include "host/facilities/updater/updater.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../support/temp_folder.h"
#include "../../support/test_app.h"
#include "host/core/executable.h"
#include "host/facilities/updater/minisign.h"

namespace zun::host {
namespace {

namespace fs = std::filesystem;
using test::error_of;
using test::read_file;
using test::service_page;
using test::write_file;

// Runs a shell command with its output discarded and returns the status from std::system; zero
// means the command succeeded.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Standard Base64 with '=' padding, in groups of three bytes; for example "Ma" (0x4D, 0x61) makes
// the chunk 0x4D6100, whose sextets 19, 22 and 4 give "TWE", and the missing third byte gives "=".
std::string base64(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The byte is cast to uint8_t before the shift, so a byte with the high bit set is not
    // sign-extended into the higher bits of the chunk.
    uint32_t chunk = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= static_cast<uint8_t>(bytes[i + 2]);
    out += alphabet[(chunk >> 18) & 63];
    out += alphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[chunk & 63] : '=';
  }
  return out;
}

// What every test shares: the CA, the server, two key pairs.
struct Environment {
  test::TempFolder folder;
  fs::path root;
  // The server's process id, or -1 when no server was started.
  pid_t server = -1;
  // Stays 0 when any step of setup fails; Updater::SetUp asserts that it is above 0.
  int port = 0;
  std::string pubkey, other_pubkey;  // the configured form: Base64 of the key file

  // Creates a self-signed CA, a server certificate signed by that CA, and two minisign key pairs.
  // The chain of && stops at the first failing command, and the constructor then returns with port
  // 0.
  Environment() {
    const fs::path base = folder.path();
    root = base / "www";
    fs::create_directories(root);
    const std::string b = base.string();
    write_file(base / "ext.cnf", "subjectAltName=IP:127.0.0.1\n");
    bool made =
        run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=ZunTestCA"
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"
            " -keyout " + b + "/ca.key -out " + b + "/ca.pem") == 0 &&
        run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 -keyout " + b +
            "/server.key -out " + b + "/server.csr") == 0 &&
        run("openssl x509 -req -days 2 -in " + b + "/server.csr -CA " + b + "/ca.pem -CAkey " + b +
            "/ca.key -CAcreateserial -extfile " + b + "/ext.cnf -out " + b + "/server.pem") == 0 &&
        run("minisign -G -W -p " + b + "/key.pub -s " + b + "/key.sec") == 0 &&
        run("minisign -G -W -p " + b + "/other.pub -s " + b + "/other.sec") == 0;
    if (!made) return;
    // The public keys are stored as Base64 of the whole key file, the form the updater's "pubkey"
    // setting takes.
    pubkey = base64(read_file(base / "key.pub"));
    other_pubkey = base64(read_file(base / "other.pub"));
    start_server();
  }
  // Stops the server and reaps it, so no server process outlives the suite.
  ~Environment() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }

  // Starts the feed server as a child process and reads the port from the first line it writes to
  // stdout, one byte at a time up to the newline.
  void start_server() {
    int out[2];
    if (pipe(out) != 0) return;
    const std::string script = std::string(ZUN_TEST_FIXTURES) + "/update_server.py";
    const std::string b = folder.path().string();
    server = fork();
    if (server == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      execlp("python3", "python3", script.c_str(), "--root", root.c_str(), "--cert", (b + "/server.pem").c_str(),
             "--key", (b + "/server.key").c_str(), static_cast<char*>(nullptr));
      // Reached only if exec fails; _exit skips the parent's atexit handlers and destructors in
      // the forked copy.
      _exit(127);
    }
    // The parent closes its copy of the write end, so the read sees end of file, rather than
    // blocking, if the child exits without writing a line.
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // An empty line means the server never reported a port, and port 0 then makes every test's
    // SetUp fail.
    port = line.empty() ? 0 : std::stoi(line);
  }

  [[nodiscard]] std::string url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port) + "/" + std::string(path);
  }

  // The trusted comment a release signs a package with.
  static std::string identity(const std::string& version, std::string_view platform = update_platform_key) {
    return "version:" + version + " platform:" + std::string(platform);
  }

  // Signs the served file `name` as a release does, with the package's
  // identity as trusted comment, and gives the signature in the feed's form.
  [[nodiscard]] std::string sign(const std::string& name, bool legacy = false, std::string_view key = "key",
                                 const std::string& comment = identity("0.2.0")) const {
    const std::string b = folder.path().string();
    const std::string sig = b + "/" + name + ".minisig";
    // The comment is wrapped in single quotes for the shell, so comments with spaces stay one
    // argument.
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + b + "/" + std::string(key) + ".sec -m " +
        (root / name).string() + " -x " + sig + " -t '" + comment + "'");
    return base64(read_file(sig));
  }

  // Writes a file into the served root; a later call under the same name replaces what the server
  // gives.
  void serve(const std::string& name, const std::string& bytes) const { write_file(root / name, bytes); }

  // A feed offering `package_url` for this platform at `version`.
  void serve_feed(const std::string& name, const std::string& version, const std::string& package_url,
                  const std::string& signature) const {
    Json feed = {{"version", version},
                 {"notes", "Fixes"},
                 {"pub_date", "2026-01-02T03:04:05Z"},
                 {"platforms", {{std::string(update_platform_key), {{"url", package_url}, {"signature", signature}}}}}};
    serve(name, feed.dump());
  }
};

// Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite. Tests share its
// served files and overwrite them by name.
Environment* environment = nullptr;

class Updater : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { environment = new Environment(); }
  static void TearDownTestSuite() {
    delete environment;
    environment = nullptr;
  }

  // Gives each test a fresh install folder that holds only the old program, with mode 0755.
  void SetUp() override {
    ASSERT_GT(environment->port, 0) << "the test server or its keys could not be made";
    install_folder = work.path() / "program";
    fs::create_directories(install_folder);
    target = install_folder / "tnw-zun-desktop";
    write_file(target, old_program);
    fs::permissions(target, fs::perms(0755));
  }

  // The install replaces what `executable_link` names: here the test's own
  // program file, unless a test points the link elsewhere.
  UpdaterOptions options(bool trust_test_ca = true) {
    UpdaterOptions chosen;
    if (trust_test_ca) chosen.ca_file = environment->folder.path() / "ca.pem";
    chosen.executable_link = link_to(target);
    return chosen;
  }
  // Replaces the link at the same path each time, so options already given to an app follow the
  // new target (the unwritable-folder test relies on this).
  fs::path link_to(const fs::path& file) {
    fs::path link = work.path() / "exe";
    fs::remove(link);
    fs::create_symlink(file, link);
    return link;
  }

  // Builds and starts an app with only the updater plugin, one endpoint and the test key unless
  // another key is given.
  std::unique_ptr<test::TestApp> app_for(const std::string& feed, UpdaterOptions chosen, std::string pubkey = "") {
    Json settings = {{"updater",
                      {{"endpoints", {environment->url(feed)}},
                       {"pubkey", pubkey.empty() ? environment->pubkey : pubkey},
                       {"windows", {{"installMode", "passive"}}}}}};
    std::vector<Plugin> plugins;
    plugins.push_back(init_updater_plugin(std::move(chosen)));
    auto app = std::make_unique<test::TestApp>(
        test::AppOptions{.plugins = std::move(plugins), .plugin_settings = settings, .grants = true});
    app->start();
    return app;
  }

  // The folder holds the old program and nothing else.
  void expect_untouched() {
    EXPECT_EQ(read_file(target), old_program);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(install_folder)) ++entries;
    EXPECT_EQ(entries, 1u) << "a stray file was left beside the program";
  }

  // A served package with its feed, signed as that version; gives the feed's name.
  std::string publish(const std::string& name, const std::string& bytes, bool legacy = false,
                      const std::string& version = "0.2.0") {
    environment->serve(name, bytes);
    std::string feed = name + ".json";
    environment->serve_feed(feed, version, environment->url(name),
                            environment->sign(name, legacy, "key", Environment::identity(version)));
    return feed;
  }

  test::TempFolder work;
  fs::path install_folder, target;
  const std::string old_program = "#!/bin/sh\necho old\n";
};

TEST_F(Updater, OffersOnlyAVersionNewerThanOurs) {
  environment->serve("offer.bin", "package");
  const std::string signature = environment->sign("offer.bin");
  // The app's own version is 0.1.7, so 0.1.8-beta.1 is newer, since any 0.1.8 is above 0.1.7,
  // while 0.1.7-rc.1 is a pre-release of the current version and ranks below it.
  for (auto [version, offered] : std::vector<std::pair<std::string, bool>>{{"0.1.8", true},
                                                                           {"0.2.0", true},
                                                                           {"1.0.0", true},
                                                                           {"0.1.8-beta.1", true},
                                                                           {"0.1.7", false},
                                                                           {"0.1.7-rc.1", false},
                                                                           {"0.1.6", false},
                                                                           {"0.0.9", false}}) {
    environment->serve_feed("offer.json", version, environment->url("offer.bin"), signature);
    // A fresh app for each version, so each one's resource count starts at zero.
    auto app = app_for("offer.json", options());
    auto answer = app->call("plugin:updater|check", service_page);
    ASSERT_TRUE(answer.ok) << version << ": " << answer.value;
    if (!offered) {
      EXPECT_TRUE(answer.value.is_null()) << version;
      // With no offer, the check registers no resource.
      EXPECT_EQ(app->app().resources().size(), 0u);
      continue;
    }
    EXPECT_EQ(answer.value["version"], version);
    EXPECT_EQ(answer.value["currentVersion"], "0.1.7");
    EXPECT_EQ(answer.value["body"], "Fixes");
    EXPECT_EQ(answer.value["date"], "2026-01-02T03:04:05Z");
    EXPECT_EQ(answer.value["rawJson"]["version"], version);
    ASSERT_TRUE(answer.value["rid"].is_number_unsigned());
    // Each offer registers one resource, whose id is the `rid` returned to the page.
    EXPECT_EQ(app->app().resources().size(), 1u);
  }
}

// The feed's version text by the whole semantic version grammar: a text that
// only begins like a newer version is no offer.
TEST(UpdateFeed, OffersOnlyWhatIsASemanticVersion) {
  const SemanticVersion ours = *parse_semantic_version("0.1.7");
  auto feed = [](const std::string& version) {
    return Json{{"version", version},
                {"platforms", {{std::string(update_platform_key), {{"url", "https://a/p"}, {"signature", "s"}}}}}}
        .dump();
  };
  // Valid pre-release and build forms; the expected text drops everything from '+' on, since build
  // metadata is not part of the offered version, and find returning npos keeps the whole string
  // when there is no '+'.
  for (const std::string version : {"0.2.0-rc.1", "0.2.0-rc-1.x-y", "0.2.0-0.3.7", "0.2.0+build.7-a", "0.2.0-a+b.0"}) {
    auto offer = read_update_feed(feed(version), ours);
    ASSERT_TRUE(offer && offer.value()) << version;
    EXPECT_EQ(to_string(offer.value()->version), version.substr(0, version.find('+')));
  }
  // Each one breaks the grammar: trailing text, empty identifiers, leading zeros in numeric parts,
  // bytes outside ASCII, a space, empty or repeated build metadata, or an empty pre-release before
  // '+'.
  for (const std::string version : {"5.2.0-beta.11://app.example/downloads", "0.2.0-", "0.2.0-a..b", "0.2.0-a.",
                                    "0.02.0", "01.2.0", "0.2.00", "0.2.0-01", "0.2.0-rc.01", "0.2.0-\xc3\xa9", "0.2.0-a b", "0.2.0+", "0.2.0+a..b",
                                    "0.2.0+a+b", "0.2.0-+b"}) {
    auto offer = read_update_feed(feed(version), ours);
    ASSERT_FALSE(offer) << version;
    EXPECT_EQ(offer.error().text, "the update feed's version is not a semantic version") << version;
  }
}

// Pre-releases come before their release, and among themselves identifier by
// identifier: numbers by value below words, a longer list after its prefix.
TEST(UpdateFeed, VersionsOrderAsTheSemanticVersioningRulesSay) {
  // Numeric identifiers compare by value (2 before 10). "0a" is not numeric, so it comes after
  // "10". "alpha" comes before "alpha.1" because it is a shorter list with the same prefix.
  const std::vector<std::string> ascending = {"1.0.0-1",    "1.0.0-2",      "1.0.0-10",     "1.0.0-0a",
                                              "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                              "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",  "1.0.0",
                                              "1.0.1",       "1.1.0",        "2.0.0"};
  // Each adjacent pair is checked in both directions and against itself; ordering by transitivity
  // follows from the list.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const SemanticVersion lower = *parse_semantic_version(ascending[i]);
    const SemanticVersion higher = *parse_semantic_version(ascending[i + 1]);
    EXPECT_LT(compare_versions(lower, higher), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(compare_versions(higher, lower), 0) << ascending[i + 1] << " > " << ascending[i];
    EXPECT_EQ(compare_versions(lower, lower), 0) << ascending[i];
  }
  // Versions that differ only in build metadata compare as equal.
  EXPECT_EQ(compare_versions(*parse_semantic_version("1.0.0-a+x"), *parse_semantic_version("1.0.0-a+y")), 0);
}

TEST(UpdateSignature, Base64IsReadFromItsOwnAlphabetOnly) {
  EXPECT_EQ(decode_base64("TWFu"), "Man");
  EXPECT_EQ(decode_base64("TWE="), "Ma");
  // Padding is optional: "TWE" decodes as "TWE=" does.
  EXPECT_EQ(decode_base64("TWE"), "Ma");
  EXPECT_EQ(decode_base64("L+8"), "/\xef");
  // libsodium alone would take a byte with the high bit set as the character
  // of its low seven bits: "\xafw" as "/w", and UTF-8's "\xc4\xb0" as "D0".
  for (const std::string text : {"\xafw", "\xc4\xb0", "TW\xc6u", "TWF u", "TWFu\n", "TW=u", "TWE=="})
    EXPECT_FALSE(decode_base64(text)) << text;
}

TEST_F(Updater, InstallsAVerifiedPackageInOneStepWithProgress) {
  // SetUp is run again on each pass, so the second pass starts with the old program back in place.
  for (bool legacy : {false, true}) {  // "ED" (prehashed, the default) and "Ed"
    SetUp();
    // The package is large, so its download arrives in more than one chunk event.
    const std::string package = std::string(legacy ? "legacy" : "prehashed") + " new program\n" +
                                std::string(300000, 'x');
    auto app = app_for(publish("good.bin", package, legacy), options());
    auto found = app->call("plugin:updater|check", service_page);
    ASSERT_TRUE(found.ok) << found.value;
    auto installed = app->call("plugin:updater|download_and_install", service_page,
                               {{"rid", found.value["rid"]}, {"onEvent", 7}});
    ASSERT_TRUE(installed.ok) << installed.value;
    EXPECT_EQ(read_file(target), package);
    // The new file keeps the program's 0755 mode.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0755));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(install_folder)) ++entries;
    EXPECT_EQ(entries, 1u);

    // The channel id is the `onEvent` value given to download_and_install.
    auto progress = app->call(std::string(channel_data_command), service_page, {{"id", 7}});
    ASSERT_TRUE(progress.ok) << progress.value;
    EXPECT_TRUE(progress.value["closed"].get<bool>());
    const Json& events = progress.value["messages"];
    // At least Started, one chunk and Finished.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
    EXPECT_EQ(events.back(), (Json{{"event", "Finished"}}));
    std::size_t received = 0;
    // The chunk lengths of the events between Started and Finished add up to the package size.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) received += events[i]["data"]["chunkLength"].get<std::size_t>();
    EXPECT_EQ(received, package.size());
    // A closed channel is forgotten once read.
    EXPECT_NE(error_of(app->call(std::string(channel_data_command), service_page, {{"id", 7}})).find("unknown channel"),
              std::string::npos);
  }
}

// Once an install has renamed the new file over the running program, the
// kernel names the running one "<path> (deleted)"; a second install in the same
// run must still replace <path> and leave nothing beside it.
TEST_F(Updater, ASecondInstallInOneRunReplacesTheProgramAgain) {
  // The running program: a copy of sleep started from the target's path.
  struct RunningProgram {
    // Killed and reaped on any exit from the test, including a failed assertion.
    pid_t pid = -1;
    ~RunningProgram() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } running;
  fs::copy_file("/bin/sleep", target, fs::copy_options::overwrite_existing);
  std::string seconds = "60";
  // argv[0] only has to be some string; the second entry makes sleep wait 60 seconds.
  char* argv[] = {seconds.data(), seconds.data(), nullptr};
  ASSERT_EQ(posix_spawn(&running.pid, target.c_str(), nullptr, nullptr, argv, environ), 0);
  const fs::path running_link = "/proc/" + std::to_string(running.pid) + "/exe";
  // Waits up to 500 × 10 ms, or 5 seconds, for the exec to finish, when /proc/<pid>/exe starts to
  // name the target.
  for (int i = 0; i < 500 && fs::read_symlink(running_link) != target; ++i) usleep(10000);
  ASSERT_EQ(fs::read_symlink(running_link), target);
  UpdaterOptions chosen = options();
  // The link that names the running process, so that after the first install it reads "<target>
  // (deleted)".
  chosen.executable_link = running_link;
  // The app is made before twice.json exists; the feed is only fetched when check is called in the
  // loop.
  auto app = app_for("twice.json", chosen);

  // Two installs in one app: the second has to get back from the "(deleted)" name to the plain
  // path.
  for (const std::string version : {"0.2.0", "0.3.0"}) {
    const std::string package = "the program of " + version;
    environment->serve("twice.bin", package);
    environment->serve_feed("twice.json", version, environment->url("twice.bin"),
                            environment->sign("twice.bin", false, "key", Environment::identity(version)));
    auto found = app->call("plugin:updater|check", service_page);
    ASSERT_TRUE(found.ok) << found.value;
    auto installed = app->call("plugin:updater|download_and_install", service_page,
                               {{"rid", found.value["rid"]}, {"onEvent", 4}});
    EXPECT_TRUE(installed.ok) << version << ": " << installed.value;
    EXPECT_EQ(read_file(target), package);
    EXPECT_EQ(fs::read_symlink(running_link), target.string() + " (deleted)");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(install_folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"tnw-zun-desktop"}) << version;
  }
}

// The kernel's mark of a replaced program, against a program file that is
// really named so: only the link that no longer reaches its file loses it.
TEST(RunningExecutable, OnlyAReplacedProgramLosesTheDeletedMark) {
  // The link's text at 792 names the same path as `named`; removing `named` at 793 is what makes
  // that link point to a program that has been replaced.
  test::TempFolder temp;
  const fs::path named = temp.path() / "tnw-zun-desktop (deleted)";
  test::write_file(named, "a program of that name");
  const fs::path to_named = temp.path() / "to-named";
  fs::create_symlink(named, to_named);
  // A file that really carries the mark in its name, and still exists, is returned as it is.
  EXPECT_EQ(running_executable(to_named).value(), named);

  // The running file went; a new one took its place under the plain name.
  const fs::path plain = temp.path() / "tnw-zun-desktop";
  test::write_file(plain, "the new program");
  const fs::path to_replaced = temp.path() / "to-replaced";
  fs::create_symlink(plain.string() + " (deleted)", to_replaced);
  fs::remove(named);
  EXPECT_EQ(running_executable(to_replaced).value(), plain);
}

TEST_F(Updater, DownloadThenInstallAndTheUpdateIsReleasedByClose) {
  const std::string package = "two-step program";
  auto app = app_for(publish("steps.bin", package), options());
  auto found = app->call("plugin:updater|check", service_page);
  ASSERT_TRUE(found.ok);
  Json rid = found.value["rid"];
  // Installing before downloading is refused, and the program is left as it was.
  EXPECT_NE(error_of(app->call("plugin:updater|install", service_page, {{"rid", rid}})).find("not been downloaded"),
            std::string::npos);
  expect_untouched();
  ASSERT_TRUE(app->call("plugin:updater|download", service_page, {{"rid", rid}, {"onEvent", 1}}).ok);
  expect_untouched();  // downloaded, not installed
  ASSERT_TRUE(app->call("plugin:updater|install", service_page, {{"rid", rid}}).ok);
  EXPECT_EQ(read_file(target), package);

  auto closed = app->call("plugin:resources|close", service_page, {{"rid", rid}});
  // Closing the resource answers null and releases it.
  EXPECT_TRUE(closed.ok && closed.value.is_null());
  EXPECT_EQ(app->app().resources().size(), 0u);
  // A second close of the same id finds nothing to release.
  EXPECT_EQ(error_of(app->call("plugin:resources|close", service_page, {{"rid", rid}})),
            "unknown resource id " + std::to_string(rid.get<uint32_t>()));
  EXPECT_NE(error_of(app->call("plugin:updater|install", service_page, {{"rid", rid}})).find("unknown resource id"),
            std::string::npos);
}

// Rewrites one line of a signature in the feed's form.
std::string edit_signature(const std::string& feed_form, std::size_t line,
                           const std::function<std::string(std::string)>& edit) {
  std::string text = *decode_base64(feed_form);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  lines[line] = edit(lines[line]);
  std::string joined;
  for (const std::string& l : lines) joined += l + "\n";
  return base64(joined);
}

// Flips the lowest bit of one decoded byte of a Base64 line and encodes the result again.
std::function<std::string(std::string)> flip_decoded_byte(std::size_t index) {
  return [index](std::string line) {
    std::string bytes = *decode_base64(line);
    bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
    return base64(bytes);
  };
}

TEST_F(Updater, RefusesEveryPackageThatFailsVerificationAndReplacesNothing) {
  const std::string package = "signed program bytes";
  environment->serve("signed.bin", package);
  std::string flipped = package;
  // Flips one byte of the served copy: 'n' (index 3 of "signed") becomes 'N'.
  flipped[3] ^= 0x20;
  environment->serve("flipped.bin", flipped);
  const std::string good = environment->sign("signed.bin");
  const std::string by_other_key = environment->sign("signed.bin", false, "other");
  // A genuine signature by the configured key, with any trusted comment.
  auto signed_as = [](const std::string& comment) { return environment->sign("signed.bin", false, "key", comment); };
  // Signature line bytes: 0-1 algorithm, 2-9 key id, 10-73 signature.
  struct Case {
    const char* what;
    std::string package;
    std::string signature;
    std::string expected;
    // Empty means the environment's own key, which app_for uses in that case.
    std::string pubkey = "";
    // The version the feed offers, which the signed identity has to match.
    std::string offered = "0.2.0";
  };
  const std::vector<Case> cases = {
      {"a flipped byte in the package", "flipped.bin", good, "signature is invalid"},
      {"a flipped byte in the signature", "signed.bin", edit_signature(good, 1, flip_decoded_byte(40)),
       "signature is invalid"},
      {"a changed trusted comment", "signed.bin",
       edit_signature(good, 2, [](std::string line) { return line + "!"; }), "trusted comment is invalid"},
      {"a flipped byte in the global signature", "signed.bin", edit_signature(good, 3, flip_decoded_byte(5)),
       "trusted comment is invalid"},
      {"a flipped byte in the key id", "signed.bin", edit_signature(good, 1, flip_decoded_byte(4)), "another key"},
      {"a signature by another key", "signed.bin", by_other_key, "another key"},
      {"the algorithm tag changed from ED to Ed", "signed.bin",
       edit_signature(good, 1, [](std::string line) {
         std::string bytes = *decode_base64(line);
         // Changes "ED" to "Ed", so the prehashed signature is checked as a legacy one and fails.
         bytes[1] = 'd';
         return base64(bytes);
       }), "signature is invalid"},
      {"a signature that is not Base64", "signed.bin", "@@not base64@@", "not valid Base64"},
      {"a signature line with a byte that only its low seven bits make Base64", "signed.bin",
       edit_signature(good, 1,
                      [](std::string line) {
                        // Setting the high bit keeps the low seven bits as a Base64 character, so
                        // only a decoder that checks the high bit refuses the line.
                        line[0] = static_cast<char>(line[0] | 0x80);
                        return line;
                      }),
       "malformed"},
      {"a signature line that is not Base64", "signed.bin",
       edit_signature(good, 1, [](std::string) { return std::string("%%%"); }), "malformed"},
      {"a signature without its trusted comment", "signed.bin", base64("untrusted comment: x\nRWQ=\n"), "malformed"},
      {"a configured key that is not Base64", "signed.bin", good, "public key is not valid Base64", "***"},
      {"a configured key of the wrong form", "signed.bin", good, "public key is malformed", base64("just text\n")},
      // Genuine signatures whose signed identity is not the offer.
      {"an old package offered as a newer version", "signed.bin", signed_as(Environment::identity("0.1.5")),
       "signed as version 0.1.5, not the offered 99.0.0", "", "99.0.0"},
      {"a package one version off the offer", "signed.bin", signed_as(Environment::identity("0.2.1")),
       "signed as version 0.2.1, not the offered 0.2.0"},
      {"a package of another platform", "signed.bin", signed_as(Environment::identity("0.2.0", "windows-x86_64")),
       "signed for the platform windows-x86_64"},
      {"a trusted comment without version and platform", "signed.bin", signed_as("build of signed.bin"),
       "not of the form \"version:<version> platform:<platform>\""},
      {"another field name for the version", "signed.bin",
       signed_as("release:0.2.0 platform:" + std::string(update_platform_key)), "not of the form"},
      {"another field name for the platform", "signed.bin", signed_as("version:0.2.0 system:" +
       std::string(update_platform_key)), "not of the form"},
      {"the fields in the other order", "signed.bin",
       signed_as("platform:" + std::string(update_platform_key) + " version:0.2.0"), "not of the form"},
      {"a field more", "signed.bin", signed_as(Environment::identity("0.2.0") + " channel:stable"),
       "not of the form"},
  };
  // Each case rewrites the same feed and uses a fresh app. The check does not verify the
  // signature, so every failure here comes from download_and_install.
  for (const Case& c : cases) {
    environment->serve_feed("bad.json", c.offered, environment->url(c.package), c.signature);
    auto app = app_for("bad.json", options(), c.pubkey);
    auto found = app->call("plugin:updater|check", service_page);
    ASSERT_TRUE(found.ok) << c.what << ": " << found.value;
    auto installed = app->call("plugin:updater|download_and_install", service_page,
                               {{"rid", found.value["rid"]}, {"onEvent", 2}});
    EXPECT_FALSE(installed.ok) << c.what;
    EXPECT_NE(error_of(installed).find(c.expected), std::string::npos) << c.what << ": " << error_of(installed);
    expect_untouched();
  }
}

// The package manager's copy through the seam: no offer, and an offer found
// before it became one (the package took the program's place) is refused.
TEST_F(Updater, APackagedCopyIsNeverOfferedAnUpdateNorReplaced) {
  // Shared with the `is_packaged` seam, so the test can change the answer between calls.
  auto packaged = std::make_shared<std::atomic<bool>>(true);
  UpdaterOptions chosen = options();
  chosen.is_packaged = [packaged](const fs::path&) { return packaged->load(); };
  auto app = app_for(publish("packaged.bin", "new program"), chosen);
  auto none = app->call("plugin:updater|check", service_page);
  ASSERT_TRUE(none.ok) << none.value;
  // While the copy counts as packaged, the check offers nothing and registers no resource.
  EXPECT_TRUE(none.value.is_null());
  EXPECT_EQ(app->app().resources().size(), 0u);

  packaged->store(false);
  auto found = app->call("plugin:updater|check", service_page);
  ASSERT_TRUE(found.ok && found.value.is_object()) << found.value;
  // The offer was found while the copy was not packaged; it is packaged again before installing.
  packaged->store(true);
  for (const auto& [command, args] : std::vector<std::pair<std::string, Json>>{
           {"download_and_install", {{"rid", found.value["rid"]}, {"onEvent", 5}}},
           {"install", {{"rid", found.value["rid"]}}}}) {
    EXPECT_EQ(error_of(app->call("plugin:updater|" + command, service_page, args)), packaged_copy_refusal) << command;
    expect_untouched();
  }
  // Refused before the download: the channel closes without an event.
  auto progress = app->call(std::string(channel_data_command), service_page, {{"id", 5}});
  // The channel that was given is closed without any progress event.
  EXPECT_EQ(progress.value["messages"], Json::array()) << progress.value;

  // With the same rid, installing succeeds once the copy no longer counts as packaged.
  packaged->store(false);
  ASSERT_TRUE(app->call("plugin:updater|download_and_install", service_page,
                        {{"rid", found.value["rid"]}, {"onEvent", 6}}).ok);
  EXPECT_EQ(read_file(target), "new program");
}

// The real detection: a program in a folder that the user cannot write is
// the package manager's, as /usr/bin is.
TEST_F(Updater, AProgramInAFolderTheUserCannotWriteIsAPackagedCopy) {
  auto app = app_for(publish("unwritable.bin", "new program"), options());
  auto found = app->call("plugin:updater|check", service_page);
  ASSERT_TRUE(found.ok && found.value.is_object()) << found.value;
  // Root writes through permission bits, so as root /proc/sys, which the
  // kernel lets no one write into, stands in.
  fs::path unwritable_target = "/proc/sys/tnw-zun-desktop";
  // For a user other than root, the install folder is made read-only and the link stays on the
  // real target.
  if (geteuid() != 0) {
    fs::permissions(install_folder, fs::perms(0555));
    unwritable_target = target;
  }
  // The same link path the app already holds now names the unwritable target.
  link_to(unwritable_target);
  auto none = app->call("plugin:updater|check", service_page);
  EXPECT_TRUE(none.ok && none.value.is_null()) << none.value;
  auto installed = app->call("plugin:updater|download_and_install", service_page,
                             {{"rid", found.value["rid"]}, {"onEvent", 1}});
  EXPECT_EQ(error_of(installed), packaged_copy_refusal);
  // Write permission is restored before the checks, and so the temporary folder can be removed
  // later.
  fs::permissions(install_folder, fs::perms(0755));
  expect_untouched();
  // Nothing was created at the /proc/sys path.
  EXPECT_FALSE(fs::exists(unwritable_target) && unwritable_target != target);
}

// Ownership comes from the package database, not from the file's bytes or name: a byte-for-byte
// copy somewhere else is not managed.
TEST(PackagedCopy, AFileThatAnInstalledPackageOwnsIsOneAndACopyOfItIsNot) {
  const fs::path owned = "/usr/bin/dpkg-query";  // dpkg's own, where dpkg keeps the packages
  if (!fs::exists(owned)) GTEST_SKIP() << "no dpkg on this machine";
  EXPECT_TRUE(is_package_managed(owned));
  test::TempFolder folder;
  fs::copy_file(owned, folder.path() / "dpkg-query");
  EXPECT_FALSE(is_package_managed(folder.path() / "dpkg-query"));
}

TEST_F(Updater, BadFeedsAndDownloadsAnswerClearErrors) {
  environment->serve("plain.bin", "program");
  const std::string signature = environment->sign("plain.bin");
  environment->serve("not-json.json", "{\"version\": \"0.2.0\",");
  environment->serve("list.json", "[1, 2]");
  // The notes alone are max_feed_bytes long, so the whole feed is over the bound.
  environment->serve("huge.json", "{\"notes\": \"" + std::string(max_feed_bytes, 'n') + "\", \"version\": \"0.2.0\"}");
  // Well under the size bound, and far deeper than a copy of it may recurse on a worker's stack.
  environment->serve("deep.json", "{\"version\": \"0.2.0\", \"notes\": " + std::string(200000, '[') +
                                      std::string(200000, ']') + "}");
  environment->serve("no-version.json", Json{{"platforms", Json::object()}}.dump());
  environment->serve("bad-version.json", Json{{"version", "0.2"}}.dump());
  // The only platform entry is for another platform, not this one.
  environment->serve("no-platform.json", Json{{"version", "0.2.0"}, {"platforms", {{"windows-x86_64", {}}}}}.dump());
  environment->serve("no-signature.json",
                     Json{{"version", "0.2.0"},
                          {"platforms", {{std::string(update_platform_key), {{"url", environment->url("plain.bin")}}}}}}
                         .dump());
  // Served under a "truncated/" path; this case expects the download, not the check, to fail.
  environment->serve_feed("truncated.json", "0.2.0", environment->url("truncated/plain.bin"), signature);
  environment->serve_feed("missing.json", "0.2.0", environment->url("no-such.bin"), signature);
  // Plain http to the port that speaks TLS, for the "package over plain http" case.
  environment->serve_feed("plain-http.json", "0.2.0",
                          "http://127.0.0.1:" + std::to_string(environment->port) + "/plain.bin", signature);
  struct Case {
    const char* what;
    std::string feed;
    std::string check_error;  // empty: the check finds the update and the download fails with download_error
    std::string download_error = "";
    // False leaves out the CA file, so the server certificate cannot be verified and the check
    // itself fails.
    bool trust_test_ca = true;
  };
  const std::vector<Case> cases = {
      {"a feed that is not JSON", "not-json.json", "not a JSON object"},
      {"a feed that is a list", "list.json", "not a JSON object"},
      {"a feed over the size limit", "huge.json", "larger than"},
      {"a feed nested 200,000 levels deep", "deep.json", "not a JSON object"},
      {"a feed without version", "no-version.json", "has no version"},
      {"a feed whose version is not semantic", "bad-version.json", "not a semantic version"},
      {"a feed without our platform", "no-platform.json", "no package for"},
      {"a platform entry without signature", "no-signature.json", "no package signature"},
      {"a feed that is not there", "absent.json", "HTTP 404"},
      {"a server whose certificate is not trusted", "plain-http.json", "the update check failed", "", false},
      {"a truncated download", "truncated.json", "", "the update download failed"},
      {"a package that is not there", "missing.json", "", "HTTP 404"},
      {"a package over plain http", "plain-http.json", "", "the update download failed"},
  };
  for (const Case& c : cases) {
    auto app = app_for(c.feed, options(c.trust_test_ca));
    auto found = app->call("plugin:updater|check", service_page);
    // A check that fails registers no resource.
    if (!c.check_error.empty()) {
      EXPECT_NE(error_of(found).find(c.check_error), std::string::npos) << c.what << ": " << found.value;
      EXPECT_EQ(app->app().resources().size(), 0u) << c.what;
      continue;
    }
    ASSERT_TRUE(found.ok) << c.what << ": " << found.value;
    auto installed = app->call("plugin:updater|download_and_install", service_page,
                               {{"rid", found.value["rid"]}, {"onEvent", 3}});
    EXPECT_NE(error_of(installed).find(c.download_error), std::string::npos) << c.what << ": " << installed.value;
    // A failed download leaves the program as it was and nothing beside it.
    expect_untouched();
  }
}

TEST_F(Updater, WrongArgumentsAreRefusedBeforeAnyWork) {
  auto app = app_for(publish("args.bin", "program"), options());
  auto found = app->call("plugin:updater|check", service_page);
  ASSERT_TRUE(found.ok);
  const Json rid = found.value["rid"];
  struct Case {
    const char* command;
    Json args;
    std::string expected;
  };
  // Wrong types, a missing key, a negative id and an unknown id; none of them starts a download or
  // an install.
  const std::vector<Case> cases = {
      {"install", Json::object(), "missing required key rid"},
      {"install", {{"rid", "1"}}, "expected an integer"},
      {"install", {{"rid", -1}}, "expected an integer"},
      {"install", {{"rid", 999}}, "unknown resource id 999"},
      {"download", {{"rid", rid}}, "missing required key onEvent"},
      {"download", {{"rid", rid}, {"onEvent", "seven"}}, "expected an integer"},
      {"download_and_install", {{"rid", 999}, {"onEvent", 1}}, "unknown resource id 999"},
  };
  for (const Case& c : cases) {
    auto answer = app->call("plugin:updater|" + std::string(c.command), service_page, c.args);
    EXPECT_NE(error_of(answer).find(c.expected), std::string::npos) << c.command << " " << c.args << ": "
                                                                      << answer.value;
  }
  // The resources plugin checks the type of `rid` as the updater does.
  EXPECT_NE(error_of(app->call("plugin:resources|close", service_page, {{"rid", "1"}})).find("expected an integer"),
            std::string::npos);
  expect_untouched();
}

TEST_F(Updater, AdmittedFromTheServiceAndApexOriginsOnly) {
  auto app = app_for(publish("origins.bin", "program"), options());
  EXPECT_TRUE(app->call("plugin:updater|check", service_page).ok);
  auto apex = app->call("plugin:updater|check", test::apex_page + "/download");
  EXPECT_TRUE(apex.ok) << apex.value;
  for (const std::string& origin : {test::offline_page, std::string("https://evil.example")}) {
    // Refused by origin before the rid is looked up; rid 1 does not have to exist.
    auto refused = app->call("plugin:updater|download_and_install", origin, {{"rid", 1}, {"onEvent", 1}});
    EXPECT_NE(error_of(refused).find("not allowed"), std::string::npos) << origin;
  }
  // The apex page may check for updates but may not close a resource.
  EXPECT_NE(error_of(app->call("plugin:resources|close", test::apex_page, {{"rid", 1}})).find("not allowed"),
            std::string::npos);
  // Two resources, one from each successful check; the refused close released neither.
  EXPECT_EQ(app->app().resources().size(), 2u);  // the refused close released nothing
  expect_untouched();
}

}  // namespace
}  // namespace zun::host
