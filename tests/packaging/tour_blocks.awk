# Cuts the runnable examples out of the README (its ```console blocks) or out of a manual page
# (the .nf blocks of its EXAMPLES section that hold a line "$ COMMAND").  Every block becomes
# two files in DIR, named PREFIX and a running number: NNN.sh, its commands, one per line, and
# NNN.want, everything else in it, which is what the commands print together.
#
#   awk -v dir=DIR -v prefix=PREFIX -f tour_blocks.awk README.md | docs/x.1
#
# In a manual page ".sp" is an empty line, other requests are left out, "\-", "\e" and "\&"
# are read as roff prints them, and a line ending in " \e" goes on in the next line after its
# indent (how the pages break lines too long for the terminal).

function flush() {
    if (has_command) {
        n++
        name = sprintf("%s/%s%03d", dir, prefix, n)
        printf "%s", commands > (name ".sh")
        printf "%s", output > (name ".want")
        close(name ".sh")
        close(name ".want")
    }
    commands = output = ""
    has_command = 0
}

function take(line) {
    if (substr(line, 1, 2) == "$ ") {
        commands = commands substr(line, 3) "\n"
        has_command = 1
    } else {
        output = output line "\n"
    }
}

# The README.
FILENAME ~ /\.md$/ && /^```console$/ { inblock = 1; next }
FILENAME ~ /\.md$/ && /^```/ && inblock { inblock = 0; flush(); next }
FILENAME ~ /\.md$/ { if (inblock) take($0); next }

# A manual page.
/^\.SH / { examples = ($0 ~ /^\.SH "?EXAMPLES"?$/); next }
!examples { next }
/^\.nf/ { inblock = 1; held = ""; next }
/^\.fi/ { inblock = 0; flush(); next }
!inblock { next }
/^\.sp/ { take(""); next }
/^\./ { next }
{
    line = $0
    if (held != "") { sub(/^ +/, "", line); line = held " " line; held = "" }
    if (line ~ / \\e$/) { held = substr(line, 1, length(line) - 3); next }
    gsub(/\\&/, "", line)
    gsub(/\\-/, "-", line)
    gsub(/\\e/, "\\", line)
    take(line)
}
END { if (inblock) flush() }
