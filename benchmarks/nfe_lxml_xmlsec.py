#!/usr/bin/env python3
"""The Python baseline of the NF-e speed measurements: lxml and the xmlsec binding doing what
quillet-tool bench does, on the same files, in the same run.

  nfe_lxml_xmlsec.py sign-validate NFE.xml KEY.pem CERT.pem SCHEMA.xsd N
      parse, add the enveloped signature (C14N 1.0, RSA-SHA1, SHA-1, X509Certificate), sign,
      validate against the schema compiled once
  nfe_lxml_xmlsec.py parse NFEPROC.xml N
      parse and read the document's fields (every leaf of every group, items included)

Prints per_doc_ms=<median> docs_per_s=<n> setup_ms=<ms>, like quillet-tool bench.
"""
import statistics
import sys
import time

import xmlsec
from lxml import etree

NS = "http://www.portalfiscal.inf.br/nfe"
Q = "{%s}" % NS


def medir(funcao, vezes, inicio):
    funcao()  # warm-up, part of the set-up as on the C++ side
    setup_ms = (time.perf_counter() - inicio) * 1000
    tempos = []
    comeco = time.perf_counter()
    for _ in range(vezes):
        t0 = time.perf_counter()
        funcao()
        tempos.append((time.perf_counter() - t0) * 1000)
    total = time.perf_counter() - comeco
    print("per_doc_ms=%.4f docs_per_s=%.1f setup_ms=%.2f" % (statistics.median(tempos), vezes / total, setup_ms))


def assinar_validar(arquivo, chave_pem, cert_pem, xsd, vezes):
    inicio = time.perf_counter()
    dados = open(arquivo, "rb").read()
    # The key and the one certificate of the PFX the C++ side uses (the PFX also carries the CA,
    # which xmlsec would add as a second X509Certificate, and the schema allows one).
    chave = xmlsec.Key.from_file(chave_pem, xmlsec.constants.KeyDataFormatPem)
    chave.load_cert_from_file(cert_pem, xmlsec.constants.KeyDataFormatPem)
    schema = etree.XMLSchema(etree.parse(xsd))

    def uma_vez():
        raiz = etree.fromstring(dados)
        inf = raiz.find(Q + "infNFe")
        assinatura = xmlsec.template.create(raiz, xmlsec.Transform.C14N, xmlsec.Transform.RSA_SHA1)
        raiz.append(assinatura)
        ref = xmlsec.template.add_reference(assinatura, xmlsec.Transform.SHA1, uri="#" + inf.get("Id"))
        xmlsec.template.add_transform(ref, xmlsec.Transform.ENVELOPED)
        xmlsec.template.add_transform(ref, xmlsec.Transform.C14N)
        xmlsec.template.add_x509_data(xmlsec.template.ensure_key_info(assinatura))
        ctx = xmlsec.SignatureContext()
        ctx.register_id(inf, "Id")
        ctx.key = chave
        ctx.sign(assinatura)
        schema.assertValid(raiz)

    medir(uma_vez, vezes, inicio)


def ler(arquivo, vezes):
    inicio = time.perf_counter()
    dados = open(arquivo, "rb").read()

    def campos(grupo):
        return {el.tag[len(Q):]: el.text for el in grupo.iter() if len(el) == 0 and isinstance(el.tag, str)}

    def uma_vez():
        raiz = etree.fromstring(dados)
        inf = raiz.find(Q + "NFe/" + Q + "infNFe")
        modelo = {"Id": inf.get("Id"), "versao": inf.get("versao")}
        for nome in ("ide", "emit", "dest", "total", "transp", "pag", "infAdic", "infRespTec"):
            g = inf.find(Q + nome)
            if g is not None:
                modelo[nome] = campos(g)
        modelo["det"] = [
            {"nItem": d.get("nItem"), "prod": campos(d.find(Q + "prod")), "imposto": campos(d.find(Q + "imposto"))}
            for d in inf.iterfind(Q + "det")
        ]
        prot = raiz.find(Q + "protNFe/" + Q + "infProt")
        if prot is not None:
            modelo["procNFe"] = campos(prot)
        assinatura = raiz.find(".//{http://www.w3.org/2000/09/xmldsig#}Signature")
        if assinatura is not None:
            modelo["Signature"] = campos(assinatura)
        return modelo

    medir(uma_vez, vezes, inicio)


if __name__ == "__main__":
    if len(sys.argv) == 7 and sys.argv[1] == "sign-validate":
        assinar_validar(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], int(sys.argv[6]))
    elif len(sys.argv) == 4 and sys.argv[1] == "parse":
        ler(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
