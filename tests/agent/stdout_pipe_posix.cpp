#include <unistd.h>

#include "stdout_pipe.h"

namespace agent_test::fd {

bool make_pipe(int ends[2]) {
  return ::pipe(ends) == 0;
}
int duplicate(int from) {
  return ::dup(from);
}
void duplicate_onto(int from, int to) {
  ::dup2(from, to);
}
long read_some(int from, char* buffer, unsigned size) {
  return static_cast<long>(::read(from, buffer, size));
}
void close(int descriptor) {
  ::close(descriptor);
}

}  // namespace agent_test::fd
