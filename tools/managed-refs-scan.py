#!/usr/bin/env python3
"""Statement-level help for tools/lint-managed-refs.sh, whose patterns work on lines.

  managed-refs-scan.py mirror SRC DST FOLDER...  copies the C++ sources of each folder under SRC to
      DST with every statement on the line it starts on (comments dropped, a "// lint: allow" kept
      at its end), so a declaration split over lines is seen whole at its first line.
  managed-refs-scan.py members FOLDER...  prints FILE:LINE: for each data member of a struct or
      class, whatever its name, whose type holds a managed reference (qv::Ref, a pointer to a
      managed class, a Scripting*Ptr): native memory the collector does not scan. A member of a
      record that only ever lives on the stack says so with "// lint: allow".
"""
import os
import re
import sys

SOURCES = ('.h', '.cpp', '.icalls')
MANAGED = re.compile(r'(\bRef\s*<|\b(System|TarvoEngine|Game)::[A-Za-z_:]+\s*\*|\bScripting(Object|String|Array|Exception)Ptr\b)')
TYPE_HEAD = re.compile(r'\b(struct|class|union)\b[^()]*$')
SCOPE_HEAD = re.compile(r'(\b(namespace|enum)\b[^()]*|\bextern\s*"\s*"\s*)$')  # literals are blanked
STRUCTURE = re.compile(r'[{};\n]')
NOT_DATA = re.compile(r'^(using|typedef|friend|static|template|static_assert|enum|struct|class|union)\b')


def blank(text):
    return re.sub(r'[^\n]', ' ', text)


TOKENS = re.compile(
    r'//[^\n]*'                                     # line comment
    r'|/\*.*?\*/'                                   # block comment
    r'|R"(?P<d>[^(\s"]*)\(.*?\)(?P=d)"'             # raw string
    r'|"(?:\\.|[^"\\\n])*"'                         # string
    r"|(?<![A-Za-z0-9_])'(?:\\.|[^'\\\n]){1,8}'"    # character (not a digit separator)
    r'|^[ \t]*#(?:[^\n]*\\\n)*[^\n]*',              # preprocessor line, with continuations
    re.S | re.M)


def strip(text):
    """Comments, string and character literals and preprocessor lines blanked (line numbers kept);
    a comment holding "lint: allow" leaves the token @ALLOW@."""

    def replace(match):
        token = match.group(0)
        if token.startswith('//'):
            return ' @ALLOW@' if 'lint: allow' in token else ''
        if token[0] in '"\'':
            return token[0] + blank(token[1:-1]) + token[-1]
        return blank(token)

    return TOKENS.sub(replace, text)


def mirror_text(text):
    lines = strip(text).split('\n')
    out = [''] * len(lines)
    current, start = None, 0
    for i, line in enumerate(lines):
        line = line.replace(' @ALLOW@', ' // lint: allow')
        stripped = line.strip()
        if current is None:
            if not stripped:
                continue
            current, start = line.rstrip(), i
        elif stripped:
            current += ' ' + stripped
        if current is not None and current.rstrip().endswith((';', '{', '}', ':', 'lint: allow')):
            out[start], current = current, None
    if current is not None:
        out[start] = current
    return '\n'.join(out)


def sources(root, folders):
    for folder in folders:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith(SOURCES):
                    yield os.path.join(directory, name)


def member_findings(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = strip(f.read())
    allowed = {n + 1 for n, text_line in enumerate(text.split('\n')) if '@ALLOW@' in text_line}
    scopes, statement, start, line, found = [], '', 1, 1, []

    def check(declaration, at):
        if not scopes or scopes[-1] != 'type':
            return
        body = ' '.join(declaration.split())
        body = re.sub(r'^((public|private|protected)\s*:\s*)+', '', body)
        if allowed.intersection(range(at, line + 1)) or NOT_DATA.match(body) or not MANAGED.search(body):
            return
        if '(' in body.split('=')[0]:  # member functions, function pointers
            return
        found.append((at, body))

    position = 0
    for mark in STRUCTURE.finditer(text):
        ch = mark.group(0)
        piece = text[position:mark.start()]
        position = mark.end()
        if not statement.strip() and piece.strip():
            start = line  # pieces end at each newline
        statement += piece
        if ch == '\n':
            line += 1
            statement += ch
        elif ch == '{':
            head = ' '.join(statement.split())
            inside_code = 'code' in scopes
            if TYPE_HEAD.search(head) and not inside_code:
                kind = 'type'
            elif SCOPE_HEAD.search(head) and not inside_code:
                kind = 'scope'
            else:
                kind = 'code'
                if '(' not in head:  # a member with a brace initialiser
                    check(statement, start)
            scopes.append(kind)
            statement = ''
        elif ch == '}':
            if scopes:
                scopes.pop()
            statement = ''
        else:  # ';'
            check(statement, start)
            statement = ''
    return found


def main(argv):
    if len(argv) >= 4 and argv[1] == 'mirror':
        root, target = argv[2], argv[3]
        for path in sources(root, argv[4:]):
            copy = os.path.join(target, os.path.relpath(path, root))
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            with open(path, encoding='utf-8', errors='replace') as f, open(copy, 'w') as out:
                out.write(mirror_text(f.read()))
        return 0
    if len(argv) >= 2 and argv[1] == 'members':
        status = 0
        for path in sources('.', argv[2:]):
            for at, body in member_findings(path):
                print(f'{os.path.normpath(path)}:{at}: {body[:160]}')
                status = 1
        return status
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
