#!/usr/bin/env python3
"""Encrypts one push message in the aesgcm content encoding, independently of the app.

Usage: aesgcm_encrypt.py <receiver p256dh, Base64url> <auth, Base64url> <text as hex> <padding>
Prints a JSON object with the "Crypto-Key" and "Encryption" header values and the standard
Base64 "content".
"""
import base64
import json
import os
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF


def b64url_decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def hkdf(salt, ikm, info, length):
    return HKDF(algorithm=hashes.SHA256(), length=length, salt=salt, info=info).derive(ikm)


def main():
    receiver_point = b64url_decode(sys.argv[1])
    auth = b64url_decode(sys.argv[2])
    text = bytes.fromhex(sys.argv[3])
    padding = int(sys.argv[4])

    receiver = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), receiver_point)
    sender = ec.generate_private_key(ec.SECP256R1())
    sender_point = sender.public_key().public_bytes(
        serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)
    secret = sender.exchange(ec.ECDH(), receiver)
    salt = os.urandom(16)

    def info(kind):
        return (b"Content-Encoding: " + kind + b"\x00P-256\x00" +
                len(receiver_point).to_bytes(2, "big") + receiver_point +
                len(sender_point).to_bytes(2, "big") + sender_point)

    ikm = hkdf(auth, secret, b"Content-Encoding: auth\x00", 32)
    key = hkdf(salt, ikm, info(b"aesgcm"), 16)
    nonce = hkdf(salt, ikm, info(b"nonce"), 12)
    plain = padding.to_bytes(2, "big") + b"\x00" * padding + text
    sealed = AESGCM(key).encrypt(nonce, plain, None)
    print(json.dumps({
        "Crypto-Key": "dh=" + b64url(sender_point),
        "Encryption": "salt=" + b64url(salt),
        "content": base64.b64encode(sealed).decode(),
    }))


if __name__ == "__main__":
    main()
