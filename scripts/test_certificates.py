"""Certificates for the scenario server's HTTPS listeners, made with the openssl command.

make(directory, crl_url) writes into `directory`:
  root.pem / root.key        a test root that the tests trust (made once, then kept, so that the
                             root trusted in a test prefix stays the one that signs)
  other-root.pem / .key      a root nobody trusts (made once)
  leaf.key                   the key of every server certificate
  KIND.pem for KIND in KINDS the server certificate of each listener, made anew on every call
  revoked.crl                the test root's revocation list (DER) naming the `revoked` certificate
`crl_url` is where the `revoked` certificate says its revocation list is served.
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


def make(directory, crl_url):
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
    return {kind: path(kind + ".pem") for kind in KINDS}
