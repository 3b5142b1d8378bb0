#include <fcntl.h>
#include <io.h>

#include "stdout_pipe.h"

namespace agent_test::fd {

bool make_pipe(int ends[2]) {
  return ::_pipe(ends, 1 << 16, _O_BINARY) == 0;
}
int duplicate(int from) {
  return ::_dup(from);
}
void duplicate_onto(int from, int to) {
  ::_dup2(from, to);
}
long read_some(int from, char* buffer, unsigned size) {
  return ::_read(from, buffer, size);
}
void close(int descriptor) {
  ::_close(descriptor);
}

}  // namespace agent_test::fd
