// The claimed files that an interrupt removes, for both halves of the platform layer.  Each
// half keeps one list and changes it only while its handler cannot run (POSIX: interrupts put
// off; Windows: under the handler's lock), so the handler may read it as it stands.
#ifndef VEK_HELD_FILES_H
#define VEK_HELD_FILES_H

#include <cstring>
#include <string>
#include <vector>

// The held names in the order of their claims.  The interrupt removes them newest first: a
// number's lock is claimed before its temporary, so the lock goes last, and no other run takes
// the number while this run's temporary is left.
struct held_list {
    std::vector<char*> names;  // null once released
    size_t first = 0;          // no held name before this place
};

// A copy of `path` for the list, allocated before the list is locked.  The list grows only
// while locked (held_add): a handler that met it half moved would read freed memory.
inline char* held_copy(const std::string& path)
{
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}

// Adds a copy made by held_copy; called with the list locked.
inline void held_add(held_list& list, char* copy)
{
    list.names.push_back(copy);
}

// The place of `path`, or the list's size when it is not held.  The last name is looked at
// first (the check after a pass), then the rest from `first` on (the end of a run releases
// them in about the order of their claims).
inline size_t held_place(const held_list& list, const std::string& path)
{
    const std::vector<char*>& n = list.names;
    if (!n.empty() && n.back() && path == n.back()) return n.size() - 1;
    for (size_t k = list.first; k < n.size(); k++)
        if (n[k] && path == n[k]) return k;
    return n.size();
}

// Takes place `k` out of the list; the copy to delete once the list is unlocked.
inline char* held_drop(held_list& list, size_t k)
{
    char* name = k < list.names.size() ? list.names[k] : nullptr;
    if (name) list.names[k] = nullptr;
    while (list.first < list.names.size() && !list.names[list.first]) list.first++;
    return name;
}

// The interrupt's clean-up: every name still held, newest first, goes to `remove_name`.  The
// loop allocates nothing and takes no lock, so a POSIX signal handler may run it.
inline void held_remove_all(const held_list& list, void (*remove_name)(const char* name))
{
    for (size_t k = list.names.size(); k > list.first; k--)
        if (list.names[k - 1]) remove_name(list.names[k - 1]);
}

#endif
