#!/usr/bin/env python3
"""Writes NFeServicos.ini, the service table built into the program, from the published lists kept
beside it: sefaz-endpoints.tsv (endpoint per model, authority, environment, service and version),
uf-authority.tsv (which authority serves each state), nfce-urls.tsv (the NFC-e QR-code and
consultation addresses of each state) and soap-services.tsv (namespace and SOAP action of each
service). Run it after changing a list and commit both; the tests compare the table with the lists.

    python3 src/sefaz/data/gerar-nfeservicos.py
"""

import csv
import os
import sys

PASTA = os.path.dirname(os.path.abspath(__file__))
AMBIENTES = ("P", "H")


def ler(nome):
    with open(os.path.join(PASTA, nome), encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def main():
    enderecos = ler("sefaz-endpoints.tsv")
    autoridades = ler("uf-authority.tsv")
    urls_nfce = ler("nfce-urls.tsv")
    servicos = ler("soap-services.tsv")

    # section name -> list of (key, value), in the order written
    secoes = {}
    for linha in enderecos:
        secao = f"{linha['model']}_{linha['authority']}_{linha['environment']}"
        secoes.setdefault(secao, []).append((f"{linha['service']}_{linha['version']}", linha["url"]))
    for secao in secoes.values():
        secao.extend([("WSDL", "WSDL"), ("SoapAction", "SoapAction")])

    for linha in autoridades:
        for amb in AMBIENTES:
            secao = f"{linha['model']}_{linha['uf']}_{amb}"
            if linha["authority"] != linha["uf"]:
                if secao in secoes:
                    sys.exit(f"{secao}: a state served by {linha['authority']} has endpoints of its own")
                secoes[secao] = [("Usar", f"{linha['model']}_{linha['authority']}_{amb}")]
            elif secao not in secoes:
                sys.exit(f"{secao}: no endpoints in sefaz-endpoints.tsv")

    for linha in urls_nfce:
        secao = f"NFCe_{linha['uf']}_{linha['environment']}"
        if secao not in secoes:
            sys.exit(f"{secao}: a state without an NFC-e authority")
        secoes[secao].extend([("URL-QRCode", linha["qrcode_url"]), ("URL-ConsultaNFCe", linha["url_chave"])])

    wsdl, acoes = [], []
    for linha in servicos:
        # The authorization has two operations; the zipped one is the plain one's action + "Zip".
        if linha["operation"].endswith("Zip"):
            continue
        chave = f"{linha['service']}_4.00"
        wsdl.append((chave, linha["wsdl_namespace"]))
        acoes.append((chave, linha["soap12_action"]))

    def ordem(nome):
        modelo, autoridade, amb = nome.rsplit("_", 2)[0], nome.split("_")[1], nome.rsplit("_", 1)[1]
        return (modelo, len(autoridade) != 2, autoridade, amb != "P")

    saida = [
        "; Endereços dos web services da NF-e (modelo 55) e da NFC-e (modelo 65), layout 4.00.",
        "; Gerado por gerar-nfeservicos.py a partir das listas publicadas (sefaz-endpoints.tsv,",
        "; uf-authority.tsv, nfce-urls.tsv, soap-services.tsv); não edite à mão.",
        "; Seção: modelo_autoridade_P (produção) ou _H (homologação). Chave: serviço_versão = endereço;",
        "; Usar = outra seção a consultar; WSDL e SoapAction = seções com o namespace e a ação SOAP.",
        "; Um NFeServicos.ini na pasta do programa, no mesmo formato, tem precedência sobre este.",
        "",
    ]
    for nome in sorted(secoes, key=ordem):
        saida.append(f"[{nome}]")
        saida.extend(f"{k}={v}" for k, v in secoes[nome])
        saida.append("")
    saida.append("[WSDL]")
    saida.extend(f"{k}={v}" for k, v in wsdl)
    saida.append("")
    saida.append("[SoapAction]")
    saida.extend(f"{k}={v}" for k, v in acoes)

    with open(os.path.join(PASTA, "NFeServicos.ini"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(saida) + "\n")


if __name__ == "__main__":
    main()
