"""The #include lines of a C++ file, as the build's scripts read them: line by line, without a
preprocessor, so an include under an #if counts too."""
import re

INCLUDE = re.compile(r'\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def includes_of(path):
    """(kind, name) of each #include line of the file, in order: kind is '"' for a quoted name
    and '<' for an angled one."""
    with open(path, errors="replace") as text:
        matches = [INCLUDE.match(line) for line in text]
    return [('"', match[1]) if match[1] else ("<", match[2]) for match in matches if match]


def quoted_includes_of(path):
    """The names of the file's quoted includes, in order."""
    return [name for kind, name in includes_of(path) if kind == '"']
