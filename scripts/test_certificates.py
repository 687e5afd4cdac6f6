"""Certificates for the scenario server's HTTPS listeners, made with the openssl command.

make(directory, crl_url) writes into `directory`:
  root.pem / root.key        a test root that the tests trust (made once, then kept, so that the
                             root trusted in a test prefix stays the one that signs)
  other-root.pem / .key      a root nobody trusts (made once)
  leaf.key                   the key of the server certificates, KEY.key for the keys of KEYS
                             (each made once)
  KIND.pem for KIND in KINDS the server certificate of each listener, then the intermediate that
                             issued it if any; made anew on every call
  revoked.crl                the test root's revocation list (DER) naming the `revoked` certificate
`crl_url` is where the `revoked` certificate says its revocation list is served; `sources` maps the
names that RULES use for lists of revocation list addresses to those addresses. make returns each
kind's certificate file and key file.
"""

import datetime
import os
import secrets
import subprocess

# The kinds of server certificate, each served on a port of its own: a TLS server picks its
# certificate before it sees the request, and every kind answers for the same name.
KINDS = (
    "trusted",             # signed by the test root for localhost
    "selfsigned",          # signed by itself for localhost
    "unknownroot",         # signed by a root nobody trusts, for localhost
    "expired",             # signed by the test root for localhost, valid in 2020 only
    "othername",           # signed by the test root for another name
    "revoked",             # signed by the test root for localhost, on the root's revocation list
    "revocationoffline",   # signed by the test root for localhost; its revocation list cannot be had
)

# Keys other than leaf.key: NAME -> openssl genpkey arguments.
KEYS = {
    "leaf-rsa1024": ("-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024"),
    "leaf-ec256": ("-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256"),
    "intermediate": ("-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"),
}

# Intermediates issued by the test root with the intermediate key: NAME -> (digest, extensions).
CA_BASE = "basicConstraints = critical, CA:TRUE\nkeyUsage = critical, keyCertSign, cRLSign\n"
INTERMEDIATES = {
    "serverca": ("sha256", CA_BASE + "extendedKeyUsage = serverAuth\n"),
    "sha1ca": ("sha1", CA_BASE),
    "md5ca": ("md5", CA_BASE),
    "clientca": ("sha256", CA_BASE + "extendedKeyUsage = clientAuth\n"),
    "nameca": ("sha256", CA_BASE + "nameConstraints = critical, permitted;DNS:corvane.test\n"),
}

# The certificates of the name and algorithm rules: kind -> (issuer, subject alternative names or
# None for none, changes). Changes: cn (the common name, else localhost), md (the issuer's digest,
# else sha256), key (a key of KEYS, else leaf.key), eku (else serverAuth), crl (a list of make's
# `sources` whose addresses are the certificate's revocation list addresses).
RULES = {
    "ipsan": ("root", "IP:127.0.0.1", {}),
    "nosan": ("root", None, {}),
    "cnwildcard": ("root", None, {"cn": "*"}),
    "cnpartial": ("root", None, {"cn": "lo*"}),
    "cnwildcards": ("root", None, {"cn": "*.*.test"}),
    "wildcard": ("root", "DNS:*.corvane.test", {}),
    "suffixwildcard": ("root", "DNS:*.test", {}),
    "partialwildcard": ("root", "DNS:lo*", {}),
    "ipwildcard": ("root", "DNS:*.0.0.1", {}),
    "md5": ("root", "DNS:localhost", {"md": "md5"}),
    "sha1": ("root", "DNS:localhost", {"md": "sha1"}),
    "rsa1024": ("root", "DNS:localhost", {"key": "leaf-rsa1024"}),
    "ec256": ("root", "DNS:localhost", {"key": "leaf-ec256"}),
    "clientauth": ("root", "DNS:localhost", {"eku": "clientAuth"}),
    "viaserverca": ("serverca", "DNS:localhost", {}),
    "viasha1ca": ("sha1ca", "DNS:localhost", {}),
    "viamd5ca": ("md5ca", "DNS:localhost", {}),
    "viaclientca": ("clientca", "DNS:localhost", {}),
    "constrainedin": ("nameca", "DNS:a.corvane.test", {}),
    "constrainedout": ("nameca", "DNS:localhost", {}),
    "constrainedcn": ("nameca", None, {}),
    # Its revocation lists lie on servers that drop every packet.
    "revocationdropped": ("root", "DNS:localhost", {"crl": "dropped"}),
    # Its revocation list lies on a server that takes the connection and never answers.
    "revocationmute": ("root", "DNS:localhost", {"crl": "mute"}),
}
KINDS += tuple(RULES)

UNREACHABLE_CRL = "http://127.0.0.1:1/unreachable.crl"

LEAF_EXTENSIONS = """\
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:$ENV::LEAF_NAME
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
"""

CA_CONFIG = """\
[ca]
default_ca = test
[test]
dir = {ca}
database = $dir/index.txt
new_certs_dir = $dir
serial = $dir/serial
crlnumber = $dir/crlnumber
certificate = {root}.pem
private_key = {root}.key
default_md = sha256
default_crl_days = 3650
policy = anything
unique_subject = no
[anything]
commonName = supplied
[leaf]
""" + LEAF_EXTENSIONS + """\
[leaf_crl]
""" + LEAF_EXTENSIONS + """\
crlDistributionPoints = URI:$ENV::LEAF_CRL
"""


def openssl(*args, env=None):
    subprocess.run(("openssl",) + args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   env=dict(os.environ, **(env or {})))


def make_root(base, name):
    if os.path.exists(base + ".pem") and os.path.exists(base + ".key"):
        return
    # A name of its own, so that roots of several build trees trusted in one prefix never mix.
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out", base + ".pem",
            "-days", "3650", "-subj", "/O=Corvane tests/CN=%s %s" % (name, secrets.token_hex(4)),
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def stamp(when):
    return when.strftime("%Y%m%d%H%M%SZ")


class Authority:
    """The test root's signing state; begun afresh on every call of make."""

    def __init__(self, directory):
        self.ca = os.path.join(directory, "ca")
        os.makedirs(self.ca, exist_ok=True)
        for name in os.listdir(self.ca):
            os.remove(os.path.join(self.ca, name))
        open(os.path.join(self.ca, "index.txt"), "w").close()
        with open(os.path.join(self.ca, "serial"), "w") as f:
            f.write(secrets.token_hex(8) + "\n")
        with open(os.path.join(self.ca, "crlnumber"), "w") as f:
            f.write("01\n")
        self.config = os.path.join(self.ca, "openssl.cnf")
        with open(self.config, "w") as f:
            f.write(CA_CONFIG.format(ca=self.ca, root=os.path.join(directory, "root")))

    def sign(self, request, out, name, start, end, crl=None):
        env = {"LEAF_NAME": name, "LEAF_CRL": crl or ""}
        openssl("ca", "-batch", "-notext", "-config", self.config, "-extensions", "leaf_crl" if crl else "leaf",
                "-in", request, "-out", out, "-startdate", stamp(start), "-enddate", stamp(end), env=env)

    def revoke(self, certificate, crl):
        env = {"LEAF_NAME": "", "LEAF_CRL": ""}
        openssl("ca", "-config", self.config, "-revoke", certificate, env=env)
        pem = crl + ".pem"
        openssl("ca", "-config", self.config, "-gencrl", "-out", pem, env=env)
        openssl("crl", "-in", pem, "-outform", "DER", "-out", crl)


def make_key(base, args):
    if not os.path.exists(base + ".key"):
        openssl("genpkey", *args, "-out", base + ".key")


def issue(path, request, issuer, extensions, digest, out):
    """Signs `request` by `issuer` (root or an intermediate) with the extensions' text."""
    config = path(os.path.basename(out) + ".cnf")
    with open(config, "w") as f:
        f.write("[extensions]\n" + extensions)
    key = path("root.key" if issuer == "root" else "intermediate.key")
    openssl("x509", "-req", "-in", request, "-CA", path(issuer + ".pem"), "-CAkey", key,
            "-set_serial", "0x" + secrets.token_hex(8), "-days", "30", "-" + digest, "-out", out,
            "-extfile", config, "-extensions", "extensions")


def make_rules(path, sources):
    """The certificates of RULES, with their intermediates; returns kind -> (certificate, key)."""
    for name, args in KEYS.items():
        make_key(path(name), args)
    for name, (digest, extensions) in INTERMEDIATES.items():
        request = path(name + ".csr")
        openssl("req", "-new", "-key", path("intermediate.key"), "-subj", "/O=Corvane tests/CN=" + name,
                "-out", request)
        issue(path, request, "root", extensions, digest, path(name + ".pem"))
    made = {}
    for kind, (issuer, names, changes) in RULES.items():
        key = path(changes.get("key", "leaf") + ".key")
        request = path(kind + ".csr")
        openssl("req", "-new", "-key", key, "-subj", "/CN=" + changes.get("cn", "localhost"), "-out", request)
        extensions = ("basicConstraints = critical, CA:FALSE\n"
                      "extendedKeyUsage = %s\n" % changes.get("eku", "serverAuth"))
        if names:
            extensions += "subjectAltName = " + names + "\n"
        if "crl" in changes:
            extensions += "crlDistributionPoints = " + ",".join("URI:" + u for u in sources[changes["crl"]]) + "\n"
        leaf = path(kind + ".leaf.pem")
        issue(path, request, issuer, extensions, changes.get("md", "sha256"), leaf)
        with open(path(kind + ".pem"), "w") as out:
            for part in [leaf] + ([] if issuer == "root" else [path(issuer + ".pem")]):
                with open(part) as f:
                    out.write(f.read())
        made[kind] = (path(kind + ".pem"), key)
    return made


def make(directory, crl_url, sources):
    os.makedirs(directory, exist_ok=True)
    path = lambda name: os.path.join(directory, name)
    make_root(path("root"), "Corvane Test Root")
    make_root(path("other-root"), "Corvane Untrusted Root")
    if not os.path.exists(path("leaf.key")):
        openssl("genrsa", "-out", path("leaf.key"), "2048")
    request = path("leaf.csr")
    openssl("req", "-new", "-key", path("leaf.key"), "-subj", "/CN=localhost", "-out", request)

    now = datetime.datetime.now(datetime.timezone.utc)
    start, end = now - datetime.timedelta(days=1), now + datetime.timedelta(days=30)
    authority = Authority(directory)
    authority.sign(request, path("trusted.pem"), "localhost", start, end)
    authority.sign(request, path("othername.pem"), "other.invalid", start, end)
    authority.sign(request, path("expired.pem"), "localhost",
                   datetime.datetime(2020, 1, 1), datetime.datetime(2020, 12, 31))
    authority.sign(request, path("revoked.pem"), "localhost", start, end, crl=crl_url)
    authority.sign(request, path("revocationoffline.pem"), "localhost", start, end, crl=UNREACHABLE_CRL)
    authority.revoke(path("revoked.pem"), path("revoked.crl"))

    openssl("req", "-x509", "-key", path("leaf.key"), "-out", path("selfsigned.pem"), "-days", "30",
            "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost")
    openssl("x509", "-req", "-in", request, "-CA", path("other-root.pem"), "-CAkey", path("other-root.key"),
            "-CAcreateserial", "-out", path("unknownroot.pem"), "-days", "30",
            "-extfile", authority.config, "-extensions", "leaf", env={"LEAF_NAME": "localhost", "LEAF_CRL": ""})
    made = {kind: (path(kind + ".pem"), path("leaf.key")) for kind in KINDS if kind not in RULES}
    made.update(make_rules(path, sources))
    return made
