#include "host/core/page_permissions.h"

#include <algorithm>

#include "host/core/backend.h"
#include "host/core/translation.h"

namespace zun::host {
namespace {

bool asks_for(const std::vector<Permission>& asked, Permission permission) {
  return std::find(asked.begin(), asked.end(), permission) != asked.end();
}

}  // namespace

std::string permission_question(const std::string& origin, const std::vector<Permission>& asked) {
  std::vector<const char*> wants;
  const bool camera = asks_for(asked, Permission::Camera);
  const bool microphone = asks_for(asked, Permission::Microphone);
  if (camera && microphone) wants.push_back(tr("use your camera and microphone"));
  else if (camera) wants.push_back(tr("use your camera"));
  else if (microphone) wants.push_back(tr("use your microphone"));
  if (asks_for(asked, Permission::ScreenCapture)) wants.push_back(tr("share your screen"));
  if (asks_for(asked, Permission::Location)) wants.push_back(tr("know your location"));
  std::string listed;
  for (std::size_t i = 0; i < wants.size(); ++i) {
    // TRANSLATORS: between the things a site asks for, as in "use your camera and know your location".
    if (i > 0) listed += tr(" and ");
    listed += wants[i];
  }
  // TRANSLATORS: %1$s is the site's address, %2$s what it asks for.
  return fill_in(tr("%1$s wants to %2$s."), {origin, listed});
}

void PagePermissions::request(Backend& backend, const std::string& label, const std::string& origin,
                              const std::string& window_origin, const std::vector<Permission>& asked,
                              Answer answer) {
  // An opaque origin ("null") is nobody's site, whatever the window's is.
  if (asked.empty() || origin == "null" || origin != window_origin) return answer(false);

  bool all_allowed = true;
  for (Permission permission : asked) {
    auto known = answers_.find({origin, permission});
    if (known == answers_.end()) {
      all_allowed = false;
    } else if (!known->second) {
      return answer(false);  // one refusal refuses the whole request
    }
  }
  if (all_allowed) return answer(true);

  // The same question while its dialog is open waits for that dialog.
  for (Question& question : open_) {
    if (question.origin == origin && question.asked == asked) {
      question.waiting.push_back(std::move(answer));
      return;
    }
  }
  open_.push_back(Question{origin, asked, {std::move(answer)}});
  backend.ask_permission(label, origin, asked, [this, origin, asked](PermissionAnswer answer) {
    settle(origin, asked, answer);
  });
}

void PagePermissions::settle(const std::string& origin, const std::vector<Permission>& asked,
                             PermissionAnswer answer) {
  const bool allowed = answer == PermissionAnswer::Allowed;
  if (answer != PermissionAnswer::Dismissed) {
    for (Permission permission : asked)
      if (permission != Permission::ScreenCapture) answers_[{origin, permission}] = allowed;  // asked every time
  }
  auto question = std::find_if(open_.begin(), open_.end(), [&](const Question& open) {
    return open.origin == origin && open.asked == asked;
  });
  if (question == open_.end()) return;
  std::vector<Answer> waiting = std::move(question->waiting);
  open_.erase(question);
  for (Answer& waiter : waiting) waiter(allowed);
}

}  // namespace zun::host
