/* The process-start limit of the driver: the least a program can do to run the passes that
 * "vek -v -v" echoes.  It reads the echo, starts each command with vfork+execve from the path
 * as echoed (no look-up), waits for it, and at the end removes the files that the echo's "rm"
 * lines name, as the driver removes its temporary files.
 *
 *   vfork_loop [-c] ECHO
 *
 * With -c it first claims every file that the "rm" lines name, creating each new and
 * exclusively as the driver does before the pass that writes it, so that the passes write
 * into files that exist, as they do under the driver; and like the driver it holds each
 * number by the lock name NAME.lock, made before the file and removed after it: the same
 * file-system work.  The output a command names after "-o" that no "rm" line names is made
 * new and exclusively just before that command starts, as the driver claims a pass's final
 * output that does not exist yet (one that exists is left as it is).
 *
 * With -P N it is instead the launcher of many runs at once, as a build system starts them:
 * each line of LIST is one command, and up to N run at the same time, each started with
 * vfork+execve as soon as a place is free.  (xargs -P waits after each start until the child
 * has exec'd, through a pipe: that cost comes once per start, in one process, and at thousands
 * of short runs it, not the runs, sets the pace.)
 *
 *   vfork_loop -P N LIST
 *
 * Lines of the form NAME=VALUE (the echo of the search list) are skipped.  Words are separated
 * by single blanks: the echo quotes nothing, and the benchmark's names hold no blanks.
 * Exits 0 when every command exited 0 and every file was removed, else 1. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

enum { MAX_WORDS = 256 };

static const char LOCK_SUFFIX[] = ".lock";

/* Starts one command line (split in place at blanks); its process id, 0 for an empty line, -1
 * when it cannot be started. */
static pid_t start(char* line)
{
    char* argv[MAX_WORDS + 1];
    int argc = 0;
    char* save = NULL;
    for (char* p = strtok_r(line, " ", &save); p && argc < MAX_WORDS; p = strtok_r(NULL, " ", &save))
        argv[argc++] = p;
    argv[argc] = NULL;
    if (argc == 0) return 0;
    pid_t pid = vfork();
    if (pid == 0) {
        execve(argv[0], argv, environ);
        _exit(127);
    }
    return pid;
}

static int failed_status(int status)
{
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

/* Starts one command line and waits for it; 0 when it exited 0. */
static int run(char* line)
{
    pid_t pid = start(line);
    if (pid <= 0) return pid < 0;
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 1;
    return failed_status(status);
}

/* Waits for any one child; 0 when it exited 0. */
static int reap(void)
{
    int status;
    while (wait(&status) < 0)
        if (errno != EINTR) return 1;
    return failed_status(status);
}

/* Makes the output that `line` names after "-o" new and exclusively, unless it is one of the
 * `count` names in `temps`. */
static void claim_output(const char* line, char* const* temps, size_t count)
{
    const char* o = strstr(line, " -o ");
    if (!o) return;
    o += 4;
    size_t len = strcspn(o, " ");
    char name[4096];
    if (len >= sizeof name) return;
    memcpy(name, o, len);
    name[len] = 0;
    for (size_t i = 0; i < count; i++)
        if (strcmp(temps[i], name) == 0) return;
    int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) close(fd);
}

/* -P N LIST: every line of the text a command, up to `jobs` at once. */
static int launch(int jobs, char* text)
{
    int running = 0, failed = 0;
    char* next = NULL;
    for (char* line = text; line && *line; line = next) {
        char* end = strchr(line, '\n');
        next = end ? end + 1 : NULL;
        if (end) *end = 0;
        if (running == jobs) {
            failed |= reap();
            running--;
        }
        pid_t pid = start(line);
        failed |= pid < 0;
        running += pid > 0;
    }
    for (; running > 0; running--) failed |= reap();
    return failed;
}

int main(int argc, char** argv)
{
    int claim = argc == 3 && strcmp(argv[1], "-c") == 0;
    int jobs = argc == 4 && strcmp(argv[1], "-P") == 0 ? atoi(argv[2]) : 0;
    if (argc != 2 + claim && jobs <= 0) {
        fputs("usage: vfork_loop [-c] ECHO | vfork_loop -P N LIST\n", stderr);
        return 2;
    }
    const char* echo = jobs > 0 ? argv[3] : argv[1 + claim];
    FILE* f = fopen(echo, "r");
    if (!f) {
        fprintf(stderr, "vfork_loop: cannot read %s\n", echo);
        return 2;
    }
    static char text[1 << 20];
    size_t len = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[len] = 0;
    if (jobs > 0) return launch(jobs, text);

    /* The removals come last in the echo, but are collected so that they run after every
     * command whatever the order of the lines. */
    static char* removals[1 << 16];
    size_t removal_count = 0;
    static char* claimed[1 << 16];  /* the names of the "rm" lines, claimed up front */
    size_t claimed_count = 0;
    int failed = 0;
    char* next = NULL;
    if (claim) {
        for (char* line = text; line && *line; line = next) {
            char* end = strchr(line, '\n');
            next = end ? end + 1 : NULL;
            if (strncmp(line, "rm ", 3) != 0) continue;
            size_t len = end ? (size_t)(end - line) - 3 : strlen(line + 3);
            char name[4096];
            if (len >= sizeof name) return 2;
            memcpy(name, line + 3, len);
            name[len] = 0;
            char lock[4096 + sizeof LOCK_SUFFIX];
            snprintf(lock, sizeof lock, "%s%s", name, LOCK_SUFFIX);
            int fd = open(lock, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) return 1;
            close(fd);
            fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) return 1;
            close(fd);
            if (claimed_count < sizeof claimed / sizeof claimed[0])
                claimed[claimed_count++] = strdup(name);
        }
    }
    for (char* line = text; line && *line; line = next) {
        char* end = strchr(line, '\n');
        next = end ? end + 1 : NULL;
        if (end) *end = 0;
        if (strncmp(line, "rm ", 3) == 0) {
            if (removal_count < sizeof removals / sizeof removals[0])
                removals[removal_count++] = line + 3;
            continue;
        }
        char* eq = strchr(line, '=');
        char* blank = strchr(line, ' ');
        if (eq && (!blank || eq < blank)) continue;
        if (claim) claim_output(line, claimed, claimed_count);
        failed |= run(line);
    }
    for (size_t i = 0; i < removal_count; i++) {
        failed |= unlink(removals[i]) != 0;
        if (claim) {
            char lock[4096 + sizeof LOCK_SUFFIX];
            snprintf(lock, sizeof lock, "%s%s", removals[i], LOCK_SUFFIX);
            failed |= unlink(lock) != 0;
        }
    }
    return failed;
}
