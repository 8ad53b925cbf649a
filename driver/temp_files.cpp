// Temporary names: each is claimed for this run before the pass that writes it, so that runs
// side by side in one folder never share one and no file of the user's is ever written or
// removed; the clean-up removes exactly what this run claimed.
//
// A number is held by its lock, "$$%05d$.lock" beside the temporary: a name no pass is ever
// given, so nothing but the driver removes it.  The lock is taken first (made new and
// exclusively) and released last, after the temporary is gone; another run that finds it
// leaves the number alone.  So however a pass handles its output name (writes it in place,
// removes it and writes it anew, removes it and fails), no other run takes that name while
// this run may still use it, and this run never writes into or removes another run's file.
#include <cstdio>

#include "driver.h"
#include "file_identity.h"
#include "messages.h"
#include "platform.h"

namespace {

enum temp_state {
    TEMP_HELD,     // claimed by this run, still there
    TEMP_WRITTEN,  // the same, and its pass wrote it
    TEMP_UNHELD,   // handed out unclaimed (a dry run, a name of the user's, a failed claim)
    TEMP_GONE,     // claimed, but removed after its pass left it untouched
};

struct temp_file {
    std::string name;
    temp_state state;
    plat_file_stamp stamp;  // the claimed file as created
    bool locked;            // this run holds the number's lock
};

const char* const LOCK_SUFFIX = ".lock";

std::vector<temp_file> temps;  // every name handed out, in order
int next_number = 0;           // the number the next name tries

std::string numbered_name(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, TEMP_NAME_FORMAT, n);
    return settings.temp_dir + text;
}

std::string lock_name(const temp_file& t)
{
    return t.name + LOCK_SUFFIX;
}

// The name is the -o output or a named input: the user's, never one to make or remove.
bool is_named(const std::string& name)
{
    const driver_settings& s = settings;
    return (s.has_output && same_name(s.output_name.c_str(), name.c_str())) ||
           is_named_input_name(name);
}

// Releases the number's lock, once its temporary is done with.
void release_lock(temp_file& t)
{
    if (!t.locked) return;
    plat_release_file(lock_name(t), true);
    t.locked = false;
}

bool is_held(const temp_file& t)
{
    return t.state == TEMP_HELD || t.state == TEMP_WRITTEN;
}

// Has no pass written the claimed file since it was made?
bool untouched(const temp_file& t)
{
    plat_file_stamp now;
    return plat_file_stamp_of(t.name, now) && now == t.stamp;
}

// Removes one temporary at the clean-up.  After a failed pass some names were never written:
// their removal fails silently at normal verbosity, but still counts as an error.
void remove_temp(temp_file& t)
{
    const driver_settings& s = settings;
    // A file named on the command line, or the output asked for with -o, is never a
    // temporary file of ours, whatever its name.  A file this run made is no named input by
    // identity: those were all looked up before the first claim.
    bool named = is_held(t) ? is_named_input_name(t.name) : is_named_input(t.name);
    if (named || (s.has_output && same_file(s.output_name.c_str(), t.name.c_str()))) {
        if (is_held(t)) plat_release_file(t.name, false);
        return;
    }
    if (s.verbose >= 2) std::fprintf(stderr, MSG_RM, t.name.c_str());
    if (s.verbose >= 3) return;  // a dry run made none
    if (is_held(t)) {
        bool written = t.state == TEMP_WRITTEN || !untouched(t);
        if (plat_release_file(t.name, true) && written) return;
    }
    if (run.error_count == 0 || s.verbose >= 2)
        std::fprintf(stderr, MSG_UNLINK_FAILED, t.name.c_str());
    note_failure();
}

}  // namespace

std::string new_temp_name()
{
    const driver_settings& s = settings;
    for (;;) {
        temp_file t{numbered_name(next_number++), TEMP_UNHELD, {}, false};
        // The -o output and a named input are never claimed: such a name that exists is
        // skipped like any other, one that does not is handed out unclaimed, for its pass to
        // write as asked or for the overwrite guard to refuse.  A dry run writes nothing.
        // (The first question indexes the named inputs, before this run has made any file.)
        bool as_named = is_named(t.name);
        if (s.verbose < 3) {
            // A number whose lock name the user gave is left alone, and so is one whose
            // lock exists: another run holds it (or the name is someone else's file).
            std::string lock = lock_name(t);
            if (is_named(lock)) continue;
            plat_claim l = plat_claim_file(lock, nullptr);
            if (l == CLAIM_TAKEN) continue;
            t.locked = l == CLAIM_MADE;
            // A name that exists is someone else's, whatever it is: a file, a folder, a link.
            plat_claim c = as_named ? plat_file_stamp_of(t.name, t.stamp) ? CLAIM_TAKEN
                                                                          : CLAIM_FAILED
                                    : plat_claim_file(t.name, &t.stamp);
            if (c == CLAIM_TAKEN) {
                release_lock(t);
                continue;
            }
            if (c == CLAIM_MADE) t.state = TEMP_HELD;
        }
        temps.push_back(t);
        return temps.back().name;
    }
}

bool last_temp_claimed()
{
    return !temps.empty() && temps.back().state == TEMP_HELD;
}

void check_temp_written(const std::string& name)
{
    if (temps.empty() || temps.back().name != name) return;
    temp_file& t = temps.back();
    if (t.state != TEMP_HELD) return;
    // A pass that wrote nothing leaves the name missing, as if it had never been made: the
    // next pass and the clean-up see what they would have seen without the claim.
    if (!untouched(t)) {
        t.state = TEMP_WRITTEN;
        return;
    }
    plat_release_file(t.name, true);
    t.state = TEMP_GONE;
}

// Each number's lock goes after its temporary.
void remove_temps()
{
    for (temp_file& t : temps) {
        remove_temp(t);
        release_lock(t);
    }
}
