#!/usr/bin/env python3
"""Writes the manual page and the bash completion from the program's own --help text, so the
three never disagree. Usage: gen_docs.py HELP_TEXT_FILE VERSION MAN_OUT COMPLETION_OUT"""
import re
import sys


def parse(text):
    lines = text.splitlines()
    usage = lines[0].replace("Usage: ", "", 1)
    intro, entries, notes = [], [], []
    section = "intro"
    for line in lines[1:]:
        if line.startswith("Commands"):
            section = "commands"
            continue
        if section == "intro":
            if line.strip():
                intro.append(line.strip())
        elif section == "commands":
            if not line.strip():
                if entries:
                    section = "notes"
                continue
            indent = len(line) - len(line.lstrip())
            if indent == 2:
                parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
                entries.append([parts[0], parts[1] if len(parts) > 1 else ""])
            elif indent < 26 and not entries[-1][1]:
                # the command's words run on over a second line
                entries[-1][0] += " " + line.strip()
            else:
                entries[-1][1] = (entries[-1][1] + " " + line.strip()).strip()
        else:
            notes.append(line)
    paragraphs = [p.replace("\n", " ").strip() for p in "\n".join(notes).split("\n\n") if p.strip()]
    return usage, intro, entries, paragraphs


def roff(s):
    s = s.replace("\\", "\\e").replace("-", "\\-")
    return ("\\&" + s) if s.startswith((".", "'")) else s


def man_page(usage, intro, entries, paragraphs, version):
    out = [
        '.TH HOURVANE 1 "" "Hourvane %s" "User Commands"' % version,
        ".SH NAME",
        "hourvane \\- time clock and billing for small firms",
        ".SH SYNOPSIS",
        ".B hourvane",
        roff(usage.replace("hourvane ", "", 1)),
        ".SH DESCRIPTION",
    ]
    out += [roff(line) for line in intro]
    out.append(".SH COMMANDS")
    for term, desc in entries:
        out += [".TP", ".B " + roff(term), roff(desc)]
    for p in paragraphs:
        head, _, rest = p.partition(":")
        if head == "Exit codes":
            out += [".SH EXIT STATUS", roff(rest.strip())]
        else:
            out += [".PP", roff(p)]
    out += [".SH FILES",
            ".TP", ".I ~/.config/autostart/Hourvane.desktop",
            "the start entry the options write when the clock starts with the desktop",
            ".SH SEE ALSO", "The user guide, Hourvane.html, shipped with the program."]
    return "\n".join(out) + "\n"


ACCOUNT_OPTIONS = {"--client": "clients", "--project": "projects", "--task": "tasks", "--item": "items"}


def completion(entries):
    commands = {}  # first word -> {second word or "": set of options}
    for term, _ in entries:
        words = term.split()
        first = words[0]
        seconds = [""]
        if len(words) > 1 and re.fullmatch(r"[a-z]+(\|[a-z]+)*", words[1]):
            seconds = words[1].split("|")
        opts = set(re.findall(r"(--[a-z][a-z-]*|-o\b)", " ".join(words[1:])))
        for second in seconds:
            commands.setdefault(first, {}).setdefault(second, set()).update(opts)
    firsts = sorted(commands)
    cases = []
    for first in firsts:
        subs = commands[first]
        named = sorted(s for s in subs if s)
        if named:
            cases.append('    %s)\n      if [ "$cword" -eq 2 ]; then COMPREPLY=($(compgen -W %s -- "$cur")); return; fi\n'
                         '        case "${COMP_WORDS[2]}" in' % (first, '"' + " ".join(named) + '"'))
            for s in named:
                cases.append('          %s) words_="%s" ;;' % (s, " ".join(sorted(subs[s]))))
            cases.append("        esac ;;")
        else:
            cases.append('    %s) words_="%s" ;;' % (first, " ".join(sorted(subs[""]))))
    account_cases = "\n".join(
        '    %s) COMPREPLY=($(compgen -W "$(hourvane list %s 2>/dev/null | cut -f1)" -- "$cur")); return ;;' % (o, k)
        for o, k in ACCOUNT_OPTIONS.items())
    return """# bash completion for hourvane (generated from hourvane --help)
_hourvane()
{
  local cur prev cword words_=""
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  cword=$COMP_CWORD
  case "$prev" in
%s
    --login) COMPREPLY=(); return ;;
    /EXECSQL|/EXECSQLSCRIPT|--write-language-template|-o|--output)
      COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac
  if [ "$cword" -eq 1 ]; then
    COMPREPLY=($(compgen -W "%s --login --password-stdin" -- "$cur"))
    return
  fi
  case "${COMP_WORDS[1]}" in
%s
  esac
  # The archive to restore and the file to import are files.
  case "${COMP_WORDS[1]}" in
    restore|import)
      if [[ "$cur" != -* ]]; then COMPREPLY=($(compgen -f -- "$cur")); return; fi ;;
  esac
  COMPREPLY=($(compgen -W "$words_ --login --password-stdin" -- "$cur"))
}
complete -F _hourvane hourvane
""" % (account_cases, " ".join(firsts), "\n".join(cases))


def main():
    help_file, version, man_out, completion_out = sys.argv[1:5]
    with open(help_file, encoding="utf-8") as f:
        usage, intro, entries, paragraphs = parse(f.read())
    if not entries:
        sys.exit("gen_docs.py: no commands found in the --help text")
    with open(man_out, "w", encoding="utf-8") as f:
        f.write(man_page(usage, intro, entries, paragraphs, version))
    with open(completion_out, "w", encoding="utf-8") as f:
        f.write(completion(entries))


if __name__ == "__main__":
    main()
