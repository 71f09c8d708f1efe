#pragma once
// Platform start-up. Every platform call starts the platform on first use, so
// a program that never calls ks_system_init still works; calling it again
// does nothing.
extern "C" {

void ks_system_init(void);

}
