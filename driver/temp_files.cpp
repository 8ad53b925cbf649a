// Temporary names.  Each is claimed (made new) for this run before the pass that writes it,
// so runs side by side in one folder never share one and no file of the user's is written or
// removed; the clean-up removes exactly what this run claimed.
//
// A number is held by its lock, "$$%05d$.lock" beside the temporary.  No pass is ever given
// that name, so only the driver removes it.  The lock is made first and released last, after
// the temporary is gone (here at the end of the run, at an interrupt by the order of
// held_files.h), and a run that finds a lock leaves the number alone.  So however a pass
// treats its output name (writes it, removes and writes it anew, removes it and fails), no
// other run takes that name while this run may still use it.
#include <cstdio>

#include "driver.h"
#include "file_identity.h"
#include "messages.h"
#include "platform.h"

namespace {

enum temp_state {
    TEMP_HELD,     // claimed by this run, still there
    TEMP_WRITTEN,  // the same, and its pass wrote it
    TEMP_UNHELD,   // handed out unclaimed (a dry run, a failed claim)
    TEMP_GONE,     // claimed, but removed after its pass left it untouched
};

struct temp_file {
    std::string name;
    temp_state state;
    plat_file_stamp stamp;  // the claimed file as created
    bool locked;            // this run holds the number's lock
};

const char* const LOCK_SUFFIX = ".lock";
const int NUMBER_COUNT = 100000;  // "$$%05d$": every name keeps its five digits
// The distance between the own places (go_to_own_place) of runs whose process ids follow
// each other: room for the temporaries of a few sources.
const unsigned long OWN_PLACE_STRIDE = 8;

std::vector<temp_file> temps;  // every name handed out, in order
int next_number = 0;           // the number the next name tries
bool at_own_place = false;     // the run has left the plain sequence from 0
bool output_was_absent = false;  // there is an -o output, and it did not exist at the first claim

std::string numbered_name(int n)
{
    char text[32];
    std::snprintf(text, sizeof text, TEMP_NAME_FORMAT, n);
    return settings.temp_dir + text;
}

int take_number()
{
    int n = next_number;
    next_number = (next_number + 1) % NUMBER_COUNT;
    return n;
}

// Called when another run holds the number just tried.  A run alone takes the numbers from 0
// up, but many runs in one folder would each try every number the others hold, each try an
// exclusive create under the folder's lock.  So at the first number found held the run moves
// to a place of its own, from its process id.  True when the run has just moved there.
bool go_to_own_place()
{
    if (at_own_place) return false;
    at_own_place = true;
    unsigned long places = NUMBER_COUNT / OWN_PLACE_STRIDE;
    next_number = static_cast<int>(plat_process_id() % places * OWN_PLACE_STRIDE);
    return true;
}

// A claim that failed although the name does not exist (no descriptor left, a full disk, a
// folder that may not be written): the name is not known to be free, so the run fails.
std::string claim_failed(const std::string& name)
{
    std::fprintf(stderr, MSG_CANNOT_CLAIM, name.c_str(), plat_claim_error().c_str());
    note_failure();
    return std::string();
}

// Is the file just made under `name` the -o output, under another spelling or through a link?
// A file made new never existed before, so only an output absent at the first claim can be.
bool made_the_output(const std::string& name)
{
    if (!output_was_absent) return false;
    file_id output, made;
    return file_identity(settings.output_name.c_str(), output) &&
           file_identity(name.c_str(), made) && output == made;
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

// Removes one temporary at the clean-up.  After a failed pass some names were never written:
// their removal fails, silently below -vv, and still counts as an error.
void remove_temp(temp_file& t)
{
    const driver_settings& s = settings;
    // A named input or the -o output is never our temporary, whatever its name.  A file this
    // run made cannot be a named input by identity (those were looked up before any claim),
    // so its name alone is compared.
    bool named = is_held(t) ? is_named_input_name(t.name) : is_named_input(t.name);
    if (named || (s.has_output && same_file(s.output_name.c_str(), t.name.c_str()))) {
        if (is_held(t)) plat_release_file(t.name, false);
        return;
    }
    if (s.verbose >= VERBOSE_LIST) std::fprintf(stderr, MSG_RM, t.name.c_str());
    if (s.verbose >= VERBOSE_DRY_RUN) return;  // a dry run made none
    if (is_held(t)) {
        bool written = t.state == TEMP_WRITTEN || !plat_file_untouched(t.name, t.stamp);
        if (plat_release_file(t.name, true) && written) return;
    }
    if (run.error_count == 0 || s.verbose >= VERBOSE_LIST)
        std::fprintf(stderr, MSG_UNLINK_FAILED, t.name.c_str());
    note_failure();
}

}  // namespace

std::string new_temp_name()
{
    const driver_settings& s = settings;
    if (s.verbose < VERBOSE_DRY_RUN && temps.empty()) {
        file_id id;
        output_was_absent = s.has_output && !file_identity(s.output_name.c_str(), id);
    }
    // One round of the numbers from where the run stands; the move to its own place starts
    // the round anew.
    for (int tried = 0; tried < NUMBER_COUNT; tried++) {
        temp_file t{numbered_name(take_number()), TEMP_UNHELD, {}, false};
        // A number whose name or lock spells the -o output or a named input is skipped.  The
        // first call indexes the named inputs, before this run has made any file.
        std::string lock = lock_name(t);
        if (is_named(t.name) || is_named(lock)) continue;
        if (s.verbose < VERBOSE_DRY_RUN) {  // a dry run writes nothing
            // A lock that exists is another run's, or someone's file: the number is left.
            plat_claim l = plat_claim_file(lock, nullptr);
            if (l == CLAIM_FAILED) return claim_failed(lock);
            if (l == CLAIM_TAKEN) {
                if (go_to_own_place()) tried = -1;
                continue;
            }
            t.locked = true;
            // A lock or temporary that is the -o output under another spelling is undone at
            // once, and its number skipped.
            if (made_the_output(lock)) {
                release_lock(t);
                continue;
            }
            // A name that exists is someone else's, whatever it is: a file, a folder, a link.
            plat_claim c = plat_claim_file(t.name, &t.stamp);
            if (c == CLAIM_FAILED) {
                release_lock(t);
                return claim_failed(t.name);
            }
            if (c == CLAIM_MADE && made_the_output(t.name)) {
                plat_release_file(t.name, true);
                c = CLAIM_TAKEN;
            }
            if (c == CLAIM_TAKEN) {
                release_lock(t);
                continue;
            }
            t.state = TEMP_HELD;
        }
        temps.push_back(t);
        return temps.back().name;
    }
    std::fprintf(stderr, MSG_NO_FREE_TEMP, numbered_name(0).c_str(),
                 numbered_name(NUMBER_COUNT - 1).c_str());
    note_failure();
    return std::string();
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
    // A name the pass did not write is removed, so the next pass and the clean-up see what
    // they would see had it never been claimed.
    if (!plat_file_untouched(t.name, t.stamp)) {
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
