#pragma once

#include <functional>

// The short blocking waits of the event players on the GUI thread (a stop given time to
// settle before the next request). Tests put in a hook that records the wait instead.
namespace guiwait {

void wait(int ms);
using Hook = std::function<void(int ms)>;
// An empty hook restores the real wait.
void setHook(Hook hook);

} // namespace guiwait
