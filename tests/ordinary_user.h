// Permissions do not stop the superuser. While an OrdinaryUser lives, this
// thread's file accesses are checked as an ordinary user's ("nobody"), so
// that tests of write-protected files and folders hold when run as root too.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

class OrdinaryUser {
public:
    OrdinaryUser() : previous_(::geteuid() == 0 ? ::setfsuid(65534) : ::setfsuid(-1)) {}
    ~OrdinaryUser() { ::setfsuid(previous_); }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

private:
    uid_t previous_;
};
