# pattern_ok FILE SIZE OFFSET: the file holds exactly SIZE bytes of the scenario server's pattern
# (byte i is i % 251), starting OFFSET bytes into it (sourced).
pattern_ok() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
try:
    data = open(sys.argv[1], "rb").read()
except OSError:
    sys.exit(1)
size, offset = int(sys.argv[2]), int(sys.argv[3])
sys.exit(0 if data == bytes((offset + i) % 251 for i in range(size)) else 1)
PY
}
