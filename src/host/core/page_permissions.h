#pragma once
// Permission requests of the pages and their frames (camera, microphone,
// screen capture, location), judged by the origin that asks. Only the
// window's own site, the origin of its start page, may ask the user: a small
// dialog of the window names the origin and what it asks, and a button's
// answer holds for the rest of the run, except for screen capture, which is
// asked every time. A dismissed dialog answers nothing. Every other origin is
// refused without a dialog. UI thread only.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/core/types.h"

namespace zun::host {

class Backend;

// The dialog's question, in the user's language: "https://app.example wants
// to use your camera and microphone." Every backend asks in these words.
[[nodiscard]] std::string permission_question(const std::string& origin, const std::vector<Permission>& asked);

class PagePermissions {
 public:
  using Answer = std::function<void(bool allowed)>;

  // `origin` (the requester's) and `window_origin` are origin
  // serializations; the answer comes at once when nothing needs asking.
  void request(Backend& backend, const std::string& label, const std::string& origin,
               const std::string& window_origin, const std::vector<Permission>& asked, Answer answer);

 private:
  struct Question {
    std::string origin;
    std::vector<Permission> asked;
    std::vector<Answer> waiting;
  };
  void settle(const std::string& origin, const std::vector<Permission>& asked, PermissionAnswer answer);

  std::map<std::pair<std::string, Permission>, bool> answers_;
  // One dialog per origin and set of permissions: a question of another
  // set is another dialog, whose answer is its own.
  std::vector<Question> open_;
};

}  // namespace zun::host
