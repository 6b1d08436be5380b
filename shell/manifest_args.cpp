/*
 * Reads the preview and export argument lists under argsTemplates from the product manifest with
 * an event-driven JSON reader. The reader rejects duplicate or missing fields and values of the
 * wrong type, and reports the first problem as text. ManifestReader keeps one frame per open
 * object or array, each tagged with the role its position gives. expected() derives the role of
 * the next value from the top frame and its last key, and anything outside the two lists is
 * skipped whatever its type. phase_arguments picks one list by phase name, from the embedded
 * manifest or from a given text.
 */
#include "shell/manifest_args.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "web/embedded.h"

namespace quillory::shell {
namespace {

using Json = nlohmann::json;

// Reads the document as a stream of events, so that a repeated key is seen
// (the tree reader would keep the last one silently).
class ManifestReader final : public nlohmann::json_sax<Json> {
 public:
  // Filled as strings arrive. It holds a usable result only when no fault was recorded.
  ManifestArgs result;
  // Holds only the first fault; fail ignores any later one.
  std::optional<std::string> fault;

  // A scalar is accepted only where a skipped value is due. Anywhere else its type is wrong.
  bool null() override { return scalar("null"); }
  bool boolean(bool) override { return scalar("boolean"); }
  bool number_integer(number_integer_t) override { return scalar("number"); }
  bool number_unsigned(number_unsigned_t) override { return scalar("number"); }
  bool number_float(number_float_t, const string_t&) override { return scalar("number"); }
  bool binary(binary_t&) override { return scalar("binary"); }

  // Inside a list each string is moved into the vector that open chose when the array began.
  bool string(string_t& value) override {
    if (expected() == Role::kText) {
      list_->push_back(std::move(value));
      return true;
    }
    return scalar("string");
  }

  // With the stack empty the document itself is due as the manifest, so a top-level array or
  // scalar is rejected with "expected an object".
  bool start_object(std::size_t) override {
    switch (expected()) {
      case Role::kManifest: return open(Role::kManifest);
      case Role::kTemplates: return open(Role::kTemplates);
      case Role::kSkipped: return open(Role::kSkipped);
      default: return wrong_type("object");
    }
  }

  bool start_array(std::size_t) override {
    switch (expected()) {
      case Role::kList: return open(Role::kList);
      case Role::kSkipped: return open(Role::kSkipped);
      default: return wrong_type("array");
    }
  }

  // The key is stored on the frame so that expected() can route the value that follows it. Only
  // the three named keys are checked for repeats; other keys may repeat freely.
  bool key(string_t& name) override {
    Frame& frame = frames_.back();
    frame.key = name;
    if (frame.role == Role::kManifest && name == "argsTemplates") {
      return first_sight(frame.seen_a, name);
    }
    if (frame.role == Role::kTemplates && name == "preview") return first_sight(frame.seen_a, name);
    if (frame.role == Role::kTemplates && name == "export") return first_sight(frame.seen_b, name);
    return true;
  }

  bool end_object() override {
    const Frame frame = frames_.back();
    // Required fields are checked when their object ends, so a manifest without argsTemplates
    // fails only at its closing brace.
    if (frame.role == Role::kManifest && !frame.seen_a) return fail("missing field `argsTemplates`");
    if (frame.role == Role::kTemplates && !frame.seen_a) return fail("missing field `preview`");
    if (frame.role == Role::kTemplates && !frame.seen_b) return fail("missing field `export`");
    return close();
  }

  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // Once the top-level value is complete, any further parse error means extra text followed it.
    if (complete_) return fail("trailing characters");
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string_view text = error.what();
    if (const auto end = text.find("] "); text.starts_with('[') && end != text.npos) {
      text.remove_prefix(end + 2);
    }
    return fail(std::string(text));
  }

 private:
  enum class Role { kManifest, kTemplates, kList, kText, kSkipped };

  struct Frame {
    Role role;
    std::string key;
    bool seen_a = false;  // argsTemplates, or preview
    bool seen_b = false;  // export
  };

  // The role of the value that comes next.
  Role expected() const {
    if (frames_.empty()) return Role::kManifest;
    const Frame& frame = frames_.back();
    switch (frame.role) {
      case Role::kManifest:
        // For example, a number inside the preview array is expected as text, so it gives "invalid
        // type: number, expected a string".
        return frame.key == "argsTemplates" ? Role::kTemplates : Role::kSkipped;
      case Role::kTemplates:
        return frame.key == "preview" || frame.key == "export" ? Role::kList : Role::kSkipped;
      case Role::kList: return Role::kText;
      default: return Role::kSkipped;
    }
  }

  bool open(Role role) {
    if (role == Role::kList) {
      // expected() returns the list role only under preview or export, so any other key here means
      // export.
      list_ = frames_.back().key == "preview" ? &result.argsTemplates.preview
                                              : &result.argsTemplates.export_;
    }
    frames_.push_back({role, {}});
    return true;
  }

  bool close() {
    frames_.pop_back();
    // The document is complete when its outermost value closes; parse_error relies on this.
    complete_ = frames_.empty();
    return true;
  }

  bool scalar(const char* kind) {
    if (expected() != Role::kSkipped) return wrong_type(kind);
    // Only a skipped scalar reaches this line, and a skipped scalar always sits inside a frame.
    complete_ = frames_.empty();
    return true;
  }

  bool wrong_type(const char* kind) {
    const char* wanted = "";
    switch (expected()) {
      case Role::kList: wanted = "an array of strings"; break;
      case Role::kText: wanted = "a string"; break;
      default: wanted = "an object"; break;
    }
    return fail(std::string("invalid type: ") + kind + ", expected " + wanted);
  }

  bool first_sight(bool& seen, const std::string& name) {
    // Returning false stops the parse at the second sight of a tracked key.
    if (seen) return fail("duplicate field `" + name + "`");
    seen = true;
    return true;
  }

  bool fail(std::string text) {
    if (!fault) fault = std::move(text);
    // Returning false tells the library to stop parsing.
    return false;
  }

  // Holds one frame per open object or array; the back is the innermost.
  std::vector<Frame> frames_;
  // Points into result. It is set each time a list begins.
  std::vector<std::string>* list_ = nullptr;
  bool complete_ = false;
};

}  // namespace

std::expected<ManifestArgs, std::string> read_manifest_args(std::string_view text) {
  ManifestReader reader;
  bool read = false;
  try {
    read = Json::sax_parse(text.begin(), text.end(), &reader);
  } catch (const Json::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
  // When a handler stopped the parse without recording a fault, the generic text is used.
  if (!read || reader.fault) {
    return std::unexpected(reader.fault.value_or(std::string("malformed JSON")));
  }
  // The reader takes a NUL byte for the end of the text; JSON allows none
  // anywhere, and one after a complete value is a trailing character.
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string("trailing characters"));
  }
  return std::move(reader.result);
}

std::expected<std::vector<std::string>, std::string> phase_arguments(std::string_view phase) {
  return phase_arguments(phase, web::product_manifest_json());
}

std::expected<std::vector<std::string>, std::string> phase_arguments(std::string_view phase,
                                                                     std::string_view manifest) {
  auto args = read_manifest_args(manifest);
  // Each call reads and checks the whole manifest again, so a malformed manifest fails every
  // phase.
  if (!args) return std::unexpected("internal: product manifest is malformed: " + args.error());
  if (phase == "preview") return std::move(args->argsTemplates.preview);
  if (phase == "export") return std::move(args->argsTemplates.export_);
  // Any phase other than preview or export is reported as an internal error naming it.
  return std::unexpected("internal: unknown run phase " + std::string(phase));
}

}  // namespace quillory::shell
