#!/usr/bin/env python3
"""Writes symmetric decryption vectors made by an independent implementation
(python3-cryptography) as JSON: one case per line of the table the decryptor tests read."""
import base64
import json
import os
import sys

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def b64(data):
    return base64.b64encode(data).decode()


def hexs(data):
    return data.hex()


def main(out):
    cases = []
    for bits in (128, 192, 256):
        key = os.urandom(bits // 8)
        nonce = os.urandom(12)
        plain = ("authenticated text, AES-%d" % bits).encode()
        sealed = AESGCM(key).encrypt(nonce, plain, None)
        cases.append({"name": "gcm-%d" % bits, "algo": "AES_GCM", "key": b64(key),
                      "iv": hexs(nonce), "data": hexs(sealed[:-16]), "tag": hexs(sealed[-16:]),
                      "plain": plain.decode()})
        iv = os.urandom(16)
        padder = padding.PKCS7(128).padder()
        padded = padder.update(("padded text, AES-%d, not a whole block" % bits).encode()) + padder.finalize()
        encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
        data = encryptor.update(padded) + encryptor.finalize()
        cases.append({"name": "cbc-pkcs7-%d" % bits, "algo": "aes_cbc_pkcs7", "key": b64(key),
                      "iv": hexs(iv), "data": hexs(data), "tag": "",
                      "plain": "padded text, AES-%d, not a whole block" % bits})
    json.dump(cases, out, indent=1)
    out.write("\n")


if __name__ == "__main__":
    main(sys.stdout)
