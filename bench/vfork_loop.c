/* The process-start limit of the driver: the least a program can do to run the passes that
 * "vek -v -v" echoes.  It reads the echo, starts each command with vfork+execve from the path
 * as echoed (no look-up), waits for it, and at the end removes the files that the echo's "rm"
 * lines name, as the driver removes its temporary files.
 *
 *   vfork_loop ECHO
 *
 * Lines of the form NAME=VALUE (the echo of the search list) are skipped.  Words are separated
 * by single blanks: the echo quotes nothing, and the benchmark's names hold no blanks.
 * Exits 0 when every command exited 0 and every file was removed, else 1. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

enum { MAX_WORDS = 256 };

/* Starts one command line (split in place) and waits for it; 0 when it exited 0. */
static int run(char* line)
{
    char* argv[MAX_WORDS + 1];
    int argc = 0;
    for (char* p = strtok(line, " "); p && argc < MAX_WORDS; p = strtok(NULL, " "))
        argv[argc++] = p;
    argv[argc] = NULL;
    if (argc == 0) return 0;
    pid_t pid = vfork();
    if (pid < 0) return 1;
    if (pid == 0) {
        execve(argv[0], argv, environ);
        _exit(127);
    }
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fputs("usage: vfork_loop ECHO\n", stderr);
        return 2;
    }
    FILE* f = fopen(argv[1], "r");
    if (!f) {
        fprintf(stderr, "vfork_loop: cannot read %s\n", argv[1]);
        return 2;
    }
    static char text[1 << 20];
    size_t len = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[len] = 0;

    /* The removals come last in the echo, but are collected so that they run after every
     * command whatever the order of the lines. */
    static char* removals[1 << 16];
    size_t removal_count = 0;
    int failed = 0;
    char* next = NULL;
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
        failed |= run(line);
    }
    for (size_t i = 0; i < removal_count; i++) failed |= unlink(removals[i]) != 0;
    return failed;
}
