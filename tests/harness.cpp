/*
 * Records each reported error, then answers it from the queued script or, once that is empty, the
 * default.
 */
#include "tests/harness.hpp"

namespace zunvek::testing {

RecordingHandler::RecordingHandler() {
  handler_.handle = &RecordingHandler::handle;
  // A copied handler would still point at the original object here.
  handler_.user = this;
}

int RecordingHandler::handle(zunvek_error_handler *self, int *value,
                             const char *text, int length) {
  auto *me = static_cast<RecordingHandler *>(self->user);
  me->reports_.push_back(ErrorReport{*value, std::string(text, length), length,
                                     self, value});
  Answer answer = me->default_;
  // With two answers queued, the third report gets the default.
  if (!me->script_.empty()) {
    answer = me->script_.front();
    me->script_.pop_front();
  }
  // Tests presence, not value, so a correction to 0 is written too.
  if (answer.correction) *value = *answer.correction;
  return answer.result;
}

}  // namespace zunvek::testing
