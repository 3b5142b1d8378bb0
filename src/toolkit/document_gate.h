// Which document of a web view may call the host. The view's address is no guide: it changes as
// soon as a navigation starts, while the old document still runs. So each committed document's
// page script introduces itself once and gets a token; only the document showing now, with no
// other on its way, is answered.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace toolkit {

class DocumentGate {
 public:
  // Another document is on its way: until it commits, no document may call.
  void loading();
  // The load ended before it committed: the document that was showing stays.
  void load_failed();
  // A new document shows; local tells whether it is a page of a local origin.
  void committed(bool local);

  // The showing document has gone without another taking its place (its web process ended):
  // none may call, and the next document to commit is the window's first again.
  void ended();
  // Whether a document has committed and is still showing.
  bool showing() const { return committed_; }

  // Whether the showing document may introduce itself now: none is on its way and this one has
  // not been introduced yet.
  bool may_introduce() const;
  // The showing document's page script introduces itself: answers the token of its calls, or
  // nullopt when it may not.
  std::optional<std::string> introduce();

  struct Caller {
    bool local;  // the calling document is a page of a local origin
  };
  // The document a call with token comes from, when it is the one showing and no other is on its
  // way; nullopt for every other call.
  std::optional<Caller> admit(std::string_view token) const;

 private:
  bool loading_ = false;
  bool committed_ = false;
  bool local_ = false;
  std::string token_;  // empty until the showing document introduces itself
};

}  // namespace toolkit
