#pragma once
// Entry points for fuzzing the inputs the app reads from files and the
// network: each takes any bytes, must never crash, hang or leak, and checks
// the promises its parser makes (a failure says why and changes nothing).
// A broken promise aborts, so the fuzzer reports it like a crash.
//
// The same functions replay the committed corpora in the normal test run
// (tests/fuzz/), and libFuzzer drives them in the fuzz build
// (tools/fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ct_fuzz {

using Target = void (*)(const std::uint8_t* data, std::size_t size);

// A settings file (the user's, which may hold secrets, or the shipped one).
void SettingsFile(const std::uint8_t* data, std::size_t size);
// The configuration record.
void ConfigRecord(const std::uint8_t* data, std::size_t size);
// A scenario file.
void ScenarioFile(const std::uint8_t* data, std::size_t size);
// A downloaded picture (PNG or JPEG).
void Picture(const std::uint8_t* data, std::size_t size);
// The cross-promotion catalogue as downloaded, which is also the form of
// the cache document; it must read back from the cache document it makes,
// the cache file names it yields stay in their folders, and the load reads
// and writes only the files the names give (never the document's own
// iconLocal or videoLocal).
void Catalogue(const std::uint8_t* data, std::size_t size);
// An ad server's decision (the test ad network over HTTP).
void AdDecision(const std::uint8_t* data, std::size_t size);
// The consent SDK's answer file (consent.json in the data folder).
void ConsentAnswer(const std::uint8_t* data, std::size_t size);
// The localization table (assets/i18n/strings.json).
void LocalizationTable(const std::uint8_t* data, std::size_t size);

struct NamedTarget {
  const char* name;  // also the corpus folder's name under fuzz/corpus/
  Target run;
};
const std::vector<NamedTarget>& Targets();

}  // namespace ct_fuzz
