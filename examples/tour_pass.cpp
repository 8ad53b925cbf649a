// The pass program of the tour: a stand-in for every pass program and linker that vek starts,
// for trying the driver without a real toolchain.  It records each run as one line
// "ran NAME ARGUMENTS" and writes its output file the way a pass must: the name after "-o", or
// else the argument after the input name.  The record lines of its input files come first, so
// the final output of a chain shows every command that contributed to it.
//
//   handed the single argument @VEKARGZ, it takes its arguments from VEKARGZ, split at spaces,
//   and marks its record "(through VEKARGZ)";
//   its input is the first argument that is neither an option nor the output; an input that
//   cannot be opened ends the run with "NAME: cannot open FILE" and status 1, as with a real
//   pass, and nothing is written;
//   a preprocessing run with no output name copies its input to standard output, and fails
//   with "NAME: cannot write standard output" when standard output does not take it;
//   a linker with no "-o" writes a.out;
//   a pass whose input is a source (no stand-in's output) follows its #include lines as a
//   preprocessor does (a quoted name beside the including file first, then in the -I folders
//   of the command in their order; an angle name in those folders) and adds, for each header
//   found, a line "header NAME: SIZE bytes, sum CHECKSUM", so that the final output changes
//   with every header that went into it;
//   TOUR_PASS_FAIL=NAME makes the program NAME fail with status 1 and write nothing.
//
// It is written with the C library alone, so that the Windows package's sixteen copies of it
// stay small with the runtime linked in.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver_names.h"

namespace {

// A growing byte buffer: the record written to the output file.
struct text {
    char* data;
    size_t size;
    size_t room;
};

void append(text& t, const char* bytes, size_t count)
{
    if (t.size + count > t.room) {
        size_t room = t.room ? t.room : 256;
        while (t.size + count > room) room *= 2;
        char* grown = static_cast<char*>(std::realloc(t.data, room));
        if (!grown) {
            std::fputs("tour pass: out of memory\n", stderr);
            std::exit(1);
        }
        t.data = grown;
        t.room = room;
    }
    std::memcpy(t.data + t.size, bytes, count);
    t.size += count;
}

void append(text& t, const char* s) { append(t, s, std::strlen(s)); }

const char* base_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool is_option(const char* arg) { return arg[0] == '-'; }

bool is_linker(const char* name)
{
    for (const char* linker : PASS_LINKERS)
        if (same(name, linker)) return true;
    return false;
}

// Reads the whole file at `path` into `t`; false when it cannot be opened.
bool read_file(const char* path, text& t)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[1024];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) append(t, buf, got);
    std::fclose(f);
    return true;
}

// Appends the record lines of a previous stand-in's output file, if the file is one.
void take_records(const char* path, text& out)
{
    text file = {nullptr, 0, 0};
    if (read_file(path, file) && file.size >= 4 && std::memcmp(file.data, "ran ", 4) == 0)
        append(out, file.data, file.size);
    std::free(file.data);
}

// Copies the file at `path` to standard output; false when it cannot be read, or when standard
// output does not take all of it (a full disk), which is said as a pass says it.
bool copy_to_stdout(const char* name, const char* path)
{
    text file = {nullptr, 0, 0};
    bool opened = read_file(path, file);
    bool written = opened && (file.size == 0 || std::fwrite(file.data, 1, file.size, stdout) ==
                                                    file.size);
    std::free(file.data);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) written = false;
    if (opened && !written) std::fprintf(stderr, "%s: cannot write standard output\n", name);
    return written;
}

// The headers already recorded by this run, so that each is recorded once.
struct name_list {
    char** names;
    int count;
};

bool listed(const name_list& list, const char* name)
{
    for (int i = 0; i < list.count; i++)
        if (same(list.names[i], name)) return true;
    return false;
}

void free_names(name_list& list)
{
    for (int i = 0; i < list.count; i++) std::free(list.names[i]);
    std::free(list.names);
}

// A new string: `folder` (up to `length` characters), a '/' when it has none at its end, and
// `name`.
char* joined(const char* folder, size_t length, const char* name, size_t name_length)
{
    char* path = static_cast<char*>(std::malloc(length + name_length + 2));
    if (!path) {
        std::fputs("tour pass: out of memory\n", stderr);
        std::exit(1);
    }
    std::memcpy(path, folder, length);
    size_t at = length;
    if (length && folder[length - 1] != '/' && folder[length - 1] != '\\') path[at++] = '/';
    std::memcpy(path + at, name, name_length);
    path[at + name_length] = '\0';
    return path;
}

void follow_includes(const char* path, char** args, int count, int depth, name_list& seen,
                     text& out);

// Looks for the header NAME of an #include line in `from` and, when found, records it and
// follows its own #include lines.
void follow_header(const char* from, const char* name, size_t length, bool angle, char** args,
                   int count, int depth, name_list& seen, text& out)
{
    char* found = nullptr;
    if (!angle) {
        size_t folder = std::strlen(from) - std::strlen(base_name(from));
        found = joined(from, folder, name, length);
        std::FILE* f = std::fopen(found, "rb");
        if (f) std::fclose(f);
        if (!f) {
            std::free(found);
            found = nullptr;
        }
    }
    for (int i = 0; i < count && !found; i++) {
        if (std::strncmp(args[i], "-I", 2) != 0 || !args[i][2]) continue;
        found = joined(args[i] + 2, std::strlen(args[i] + 2), name, length);
        std::FILE* f = std::fopen(found, "rb");
        if (f) std::fclose(f);
        if (!f) {
            std::free(found);
            found = nullptr;
        }
    }
    if (!found) return;
    if (listed(seen, found) || depth > 16) {
        std::free(found);
        return;
    }
    char** grown = static_cast<char**>(std::realloc(seen.names, (seen.count + 1) * sizeof(char*)));
    if (!grown) {
        std::fputs("tour pass: out of memory\n", stderr);
        std::exit(1);
    }
    seen.names = grown;
    seen.names[seen.count++] = found;
    follow_includes(found, args, count, depth + 1, seen, out);
}

// Records each header that the #include lines of the file `path` reach, and theirs.
void follow_includes(const char* path, char** args, int count, int depth, name_list& seen,
                     text& out)
{
    text file = {nullptr, 0, 0};
    if (!read_file(path, file)) return;
    if (depth > 0) {
        unsigned long sum = 2166136261UL;  // FNV-1a over the header's bytes
        for (size_t i = 0; i < file.size; i++)
            sum = ((sum ^ (unsigned char)file.data[i]) * 16777619UL) & 0xFFFFFFFFUL;
        char line[64];
        std::snprintf(line, sizeof line, ": %lu bytes, sum %08lx\n", (unsigned long)file.size,
                      sum);
        append(out, "header ");
        append(out, path);
        append(out, line);
    }
    for (size_t at = 0; at < file.size;) {
        size_t end = at;
        while (end < file.size && file.data[end] != '\n') end++;
        size_t i = at;
        while (i < end && (file.data[i] == ' ' || file.data[i] == '\t')) i++;
        if (i < end && file.data[i] == '#') {
            i++;
            while (i < end && (file.data[i] == ' ' || file.data[i] == '\t')) i++;
            if (end - i > 7 && std::memcmp(file.data + i, "include", 7) == 0) {
                i += 7;
                while (i < end && (file.data[i] == ' ' || file.data[i] == '\t')) i++;
                char open = i < end ? file.data[i] : 0;
                char close = open == '<' ? '>' : '"';
                size_t stop = i + 1;
                while (stop < end && file.data[stop] != close) stop++;
                if ((open == '"' || open == '<') && stop < end && stop > i + 1)
                    follow_header(path, file.data + i + 1, stop - i - 1, open == '<', args,
                                  count, depth, seen, out);
            }
        }
        at = end + 1;
    }
    std::free(file.data);
}

// Splits a copy of VEKARGZ at spaces into `argv`-style words, undoing the driver's join of a
// long command's arguments with single spaces (run_handed_over, driver/commands.cpp).
char** split_handed_over(int& count)
{
    const char* joined = std::getenv("VEKARGZ");
    char* s = static_cast<char*>(std::malloc(std::strlen(joined ? joined : "") + 1));
    char** words = static_cast<char**>(std::malloc((std::strlen(joined ? joined : "") + 1) *
                                                   sizeof(char*)));
    if (!s || !words) {
        std::fputs("tour pass: out of memory\n", stderr);
        std::exit(1);
    }
    std::strcpy(s, joined ? joined : "");
    count = 0;
    words[count++] = s;
    for (char* p = s; *p; p++)
        if (*p == ' ') {
            *p = '\0';
            words[count++] = p + 1;
        }
    return words;
}

// One run of the stand-in over its arguments; the exit status.
int run_pass(const char* name, char** args, int count, bool handed_over)
{
    const char* fail = std::getenv("TOUR_PASS_FAIL");
    if (fail && same(name, fail)) {
        std::fprintf(stderr, "%s: failing as asked\n", name);
        return 1;
    }

    // Where the result goes: after "-o"; else the argument after the input; else standard
    // output for a preprocessor, a.out for a linker.
    const char* output = nullptr;
    for (int i = 0; i + 1 < count; i++)
        if (same(args[i], "-o")) output = args[i + 1];
    if (!output && count >= 2 && !is_option(args[0]) && args[1][0] && !is_option(args[1]))
        output = args[1];
    if (!output && is_linker(name)) output = "a.out";

    const char* input = nullptr;
    for (int i = 0; i < count && !input; i++)
        if (args[i][0] && !is_option(args[i]) && !(output && same(args[i], output)))
            input = args[i];
    if (input) {
        std::FILE* f = std::fopen(input, "rb");
        if (!f) {
            std::fprintf(stderr, "%s: cannot open %s\n", name, input);
            return 1;
        }
        std::fclose(f);
    }

    if (!output) return input && copy_to_stdout(name, input) ? 0 : 1;

    text record = {nullptr, 0, 0};
    for (int i = 0; i < count; i++) {
        const char* a = args[i];
        bool module_name = i > 0 && same(args[i - 1], "-n");  // the assembler's -n names no file
        if (a[0] && !is_option(a) && !same(a, output) && !module_name) take_records(a, record);
    }
    append(record, "ran ");
    append(record, name);
    for (int i = 0; i < count; i++) {
        append(record, " ");
        append(record, args[i]);
    }
    if (handed_over) append(record, " (through VEKARGZ)");
    append(record, "\n");
    if (input) {
        text head = {nullptr, 0, 0};
        take_records(input, head);
        if (!head.size) {
            name_list seen = {nullptr, 0};
            follow_includes(input, args, count, 0, seen, record);
            free_names(seen);
        }
        std::free(head.data);
    }

    std::FILE* f = std::fopen(output, "wb");
    bool written = f && std::fwrite(record.data, 1, record.size, f) == record.size;
    std::free(record.data);
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s\n", name, output);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* name = base_name(argv[0]);
    if (argc == 2 && same(argv[1], "@VEKARGZ")) {
        int count = 0;
        char** words = split_handed_over(count);
        int status = run_pass(name, words, count, true);
        std::free(words[0]);
        std::free(words);
        return status;
    }
    return run_pass(name, argv + 1, argc - 1, false);
}
