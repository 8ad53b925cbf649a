// The overwrite guard: no pass and no link may write a file that it reads or that the user
// named as an input, whether the output reaches it by the same name, another path or a link.
// The named inputs are indexed once, by name and by file identity, so that every question
// costs the same however many inputs the run has.
#include <unordered_set>

#include "driver.h"
#include "file_identity.h"
#include "platform.h"

namespace {

struct id_hash {
    size_t operator()(const file_id& id) const
    {
        return std::hash<unsigned long long>()(id.index * 31 + id.volume);
    }
};

bool indexed = false;
std::unordered_set<std::string> named_keys;            // name_key of each named input
std::unordered_set<file_id, id_hash> named_ids;  // identity of each that exists

void index_named_inputs()
{
    if (indexed) return;
    indexed = true;
    for (const input_file& f : input_files) {
        if (!f.named) continue;
        named_keys.insert(name_key(f.name.c_str()));
        file_id id;
        if (file_identity(f.name.c_str(), id)) named_ids.insert(id);
    }
}

// Does `other` reach the file `name`: the same name by the host's rules, or, when `name`
// exists (`id` set), that file by another path or a link?
bool reaches(const std::string& name, const file_id* id, const std::string& other)
{
    if (same_name(name.c_str(), other.c_str())) return true;
    file_id other_id;
    return id && file_identity(other.c_str(), other_id) && other_id == *id;
}

// Is `name` (identity `id`, null when there is no such file) a file named as an input?
bool reaches_a_named_input(const std::string& name, const file_id* id)
{
    index_named_inputs();
    if (named_keys.count(name_key(name.c_str()))) return true;
    return id && named_ids.count(*id);
}

}  // namespace

bool is_named_input(const std::string& name)
{
    file_id id;
    return reaches_a_named_input(name, file_identity(name.c_str(), id) ? &id : nullptr);
}

bool is_named_input_name(const std::string& name)
{
    return reaches_a_named_input(name, nullptr);
}

bool is_input_name(const std::string& name, const input_file* entry, bool fresh)
{
    file_id id;
    const file_id* exists = !fresh && file_identity(name.c_str(), id) ? &id : nullptr;
    if (reaches_a_named_input(name, exists)) return true;
    if (entry) return reaches(name, exists, entry->in_file);
    for (const input_file& f : input_files)  // the link reads them all
        if (reaches(name, exists, f.file)) return true;
    return false;
}
